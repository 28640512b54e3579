#pragma once

#include <QPlainTextDocumentLayout>

// Plain-text layout whose lines stand a fixed distance apart, each centred in its slot,
// whatever the metrics of the face that stands in for the requested one: a memo shows as
// many whole lines of its height as it did with the face it was designed for.
class TFixedLineLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    TFixedLineLayout(QTextDocument* document, int lineHeight);

    int LineHeight() const { return FLineHeight; }
    void SetLineHeight(int lineHeight);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

private:
    int FLineHeight;
};

// The line spacing of a Song face of that pixel size (12 pixels: 14 apart).
int SongLineHeight(int pixelSize);
