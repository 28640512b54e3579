/*
 * Supplies the two halves of the flat look: a palette change for the background and four filled
 * strips for the border.
 */
#include "platform/FlatLook.h"

#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace flatlook {

QColor infoBackground()
{
    // The standard tooltip background of the first platform; Qt's own palettes differ.
    return QColor(0xFF, 0xFF, 0xE1);
}

void applyBackground(QWidget* widget, const FlatColors& colors, bool focused)
{
    // Starting from the widget's current palette keeps its other colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, focused ? colors.focused : colors.flat);
    widget->setPalette(palette);
}

void drawBorder(QPainter& painter, const QRect& rect, const QColor& color, int width)
{
    if (width <= 0 || rect.isEmpty())
        return;
    // A width of 5 in a rectangle 3 pixels high becomes 3, so no strip leaves the rectangle.
    const int w = std::min({width, rect.width(), rect.height()});
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), w), color);
    // QRect::bottom() is the last row inside: with rows 0 to 9 and w 2, the strip starts at 8.
    painter.fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), color);
    painter.fillRect(QRect(rect.left(), rect.top(), w, rect.height()), color);
    painter.fillRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()), color);
}

} // namespace flatlook
