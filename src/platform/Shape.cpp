/*
 * Paints a two-colour rectangle over the whole widget; each setter stores its value and asks for a
 * repaint, which Qt merges when several come together.
 */
#include "platform/Shape.h"

#include <QPainter>

#include <algorithm>

TShape::TShape(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::SetPenColor(const QColor& color)
{
    FPenColor = color;
    update();
}

void TShape::SetPenWidth(int width)
{
    FPenWidth = width < 0 ? 0 : width;
    update();
}

void TShape::SetBrushColor(const QColor& color)
{
    FBrushColor = color;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int pen = std::max(1, FPenWidth);
    painter.fillRect(rect(), FPenColor);
    // A 10 by 10 shape with a pen of 5 leaves no inside, so it is the pen colour throughout.
    const QRect inside = rect().adjusted(pen, pen, -pen, -pen);
    if (inside.isValid())
        painter.fillRect(inside, FBrushColor);
}
