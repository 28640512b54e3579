/*
 * Draws a bevelled panel whose background is left to Qt, through the Window colour and the
 * auto-fill flag, so that painting adds only the four edge lines.
 */
#include "platform/Panels.h"

#include <QPainter>

TFlatPanel::TFlatPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    // Keeps a layout's children off the bevel pixels.
    setContentsMargins(1, 1, 1, 1);
}

void TFlatPanel::SetColor(const QColor& color)
{
    if (!color.isValid()) {
        setAutoFillBackground(false);
        // An empty palette drops the panel's own colours, so Color() then reports the inherited
        // one.
        setPalette(QPalette());
        return;
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    setAutoFillBackground(true);
}

QColor TFlatPanel::Color() const
{
    return palette().color(QPalette::Window);
}

void TFlatPanel::SetColorHighLight(const QColor& color)
{
    FHighLight = color;
    update();
}

void TFlatPanel::SetColorShadow(const QColor& color)
{
    FShadow = color;
    update();
}

void TFlatPanel::paintEvent(QPaintEvent*)
{
    if (width() < 1 || height() < 1)
        return;
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), FHighLight);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), FHighLight);
    // Drawn after the highlight, the shadow takes the top-right and bottom-left corners.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), FShadow);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), FShadow);
}
