#pragma once

#include <QColor>

class QPainter;
class QRect;
class QWidget;

// The flat look shared by the edits and memos: a plain background that changes colour
// while the control has the focus, and a thin border of its own colour.
struct FlatColors
{
    QColor focused = Qt::white;               // background while focused
    QColor border = QColor(0xC0, 0xC0, 0xC0); // clSilver
    QColor flat = Qt::white;                  // background otherwise
};

namespace flatlook {

// The system tooltip-background colour (clInfoBk) that the forms give focused fields.
QColor infoBackground();

// Sets the widget's Base colour for its focus state.
void applyBackground(QWidget* widget, const FlatColors& colors, bool focused);

// Draws a border of `width` pixels just inside `rect`.
void drawBorder(QPainter& painter, const QRect& rect, const QColor& color, int width = 1);

} // namespace flatlook
