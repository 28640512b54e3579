#include "platform/MemoLines.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

TFixedLineLayout::TFixedLineLayout(QTextDocument* document, int lineHeight)
    : QPlainTextDocumentLayout(document), FLineHeight(std::max(1, lineHeight))
{
}

void TFixedLineLayout::SetLineHeight(int lineHeight)
{
    lineHeight = std::max(1, lineHeight);
    if (lineHeight == FLineHeight)
        return;
    FLineHeight = lineHeight;
    // The slots are applied whenever a block's rectangle is asked for: the views need
    // only to ask again.
    requestUpdate();
    Q_EMIT documentSizeChanged(documentSize());
}

QRectF TFixedLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    // The base lays the block out when it needs it, its lines as far apart as the face's
    // own height; every view asks for this rectangle before it draws or hit-tests a block,
    // so the lines are moved to their slots here.
    const QRectF natural = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible())
        return natural;
    QTextLayout* layout = block.layout();
    const int lines = layout->lineCount();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal top = i * FLineHeight + std::floor((FLineHeight - line.height()) / 2);
        if (line.y() != top)
            line.setPosition(QPointF(line.x(), top));
    }
    qreal height = lines * FLineHeight;
    if (!block.next().isValid())
        height += document()->documentMargin();
    return {0, 0, natural.width(), height};
}

int SongLineHeight(int pixelSize)
{
    return int(std::lround(pixelSize * 7.0 / 6.0));
}
