#pragma once

#include <QFrame>

// A plain panel with a one-pixel bevel: highlight colour on the top and left edges,
// shadow colour on the bottom and right. Without a colour of its own it shows its
// parent's background.
class TFlatPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorHighLight READ ColorHighLight WRITE SetColorHighLight)
    Q_PROPERTY(QColor ColorShadow READ ColorShadow WRITE SetColorShadow)

public:
    explicit TFlatPanel(QWidget* parent = nullptr);

    // An invalid colour goes back to the parent's.
    void SetColor(const QColor& color);
    QColor Color() const;

    QColor ColorHighLight() const { return FHighLight; }
    void SetColorHighLight(const QColor& color);
    QColor ColorShadow() const { return FShadow; }
    void SetColorShadow(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FHighLight = Qt::white;
    QColor FShadow = QColor(0x80, 0x80, 0x80);
};
