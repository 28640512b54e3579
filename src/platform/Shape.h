#pragma once

#include <QWidget>

// A rectangle filling its bounds: an outline of the pen width inside the edges, the
// inside filled with the brush. It takes no mouse input; what lies beneath gets it.
class TShape : public QWidget
{
    Q_OBJECT

public:
    explicit TShape(QWidget* parent = nullptr);

    QColor PenColor() const { return FPenColor; }
    void SetPenColor(const QColor& color);
    // 0 draws as 1, as a zero-width pen did.
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int width);
    QColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FPenColor = Qt::black;
    int FPenWidth = 1;
    QColor FBrushColor = Qt::white;
};
