#include "platform/Memos.h"

#include "base/Cp936.h"
#include "platform/ByteLimit.h"
#include "platform/FieldNotes.h"
#include "platform/MemoLines.h"
#include "platform/TextArrival.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// Inside the document a line break is a paragraph separator: one character that code
// page 936 counts as two bytes, exactly the CR LF it stands for. Characters XML cannot
// hold never arrive (TextArrival.h).
QString toDocumentBreaks(const QString& text)
{
    return textarrival::forMemo(text);
}

// Each block caches its byte count in its user state, so a keystroke costs a sum over
// the lines instead of encoding the whole text again.
qsizetype blockBytes(QTextBlock block)
{
    if (block.userState() < 0)
        block.setUserState(int(cp936::byteLength(block.text())));
    return block.userState();
}

} // namespace

TCustomMemo::TCustomMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // The document first: what is connected to it below must be connected to this one.
    auto* doc = new QTextDocument(this);
    FLines = new TFixedLineLayout(doc, SongLineHeight(QFontInfo(font()).pixelSize()));
    doc->setDocumentLayout(FLines);
    setDocument(doc);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        recountBlocks(position, added);
        if (FProgram || FMaxBytes == 0 || added <= 0 || ByteLength() <= ceiling())
            return;
        // A change of the whole document counts its closing paragraph mark, no character.
        QTextCursor range(document());
        range.setPosition(position);
        range.setPosition(std::min(position + added, document()->characterCount() - 1),
                          QTextCursor::KeepAnchor);
        QMetaObject::invokeMethod(
            this,
            [this, position, inserted = range.selectedText()] { fitArrival(position, inserted); },
            Qt::QueuedConnection);
    });
}

void TCustomMemo::recountBlocks(int position, int added)
{
    // Only the blocks the change touched can hold a stale count.
    QTextDocument* doc = document();
    QTextBlock block = doc->findBlock(position);
    const QTextBlock last = doc->findBlock(position + added);
    while (block.isValid()) {
        block.setUserState(int(cp936::byteLength(block.text())));
        if (block == last)
            break;
        block = block.next();
    }
}

void TCustomMemo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && FLines)
        FLines->SetLineHeight(SongLineHeight(QFontInfo(font()).pixelSize()));
    QPlainTextEdit::changeEvent(event);
}

void TCustomMemo::SetMaxLength(int bytes)
{
    FMaxBytes = bytes < 0 ? 0 : bytes;
    Q_EMIT LimitChanged();
}

void TCustomMemo::tellCut(qsizetype kept)
{
    TFieldNote::Show(this, fieldnotes::cutNote(kept));
    Q_EMIT InsertionCut(kept);
}

qsizetype TCustomMemo::ByteLength() const
{
    const QTextDocument* doc = document();
    qsizetype bytes = 2 * (doc->blockCount() - 1);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        bytes += blockBytes(block);
    return bytes;
}

QString TCustomMemo::Text() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines.join(QLatin1String("\r\n"));
}

void TCustomMemo::SetText(const QString& text)
{
    QString plain = toDocumentBreaks(text);
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    FProgram = true;
    setPlainText(plain);
    FProgram = false;
    FProgramBytes = ByteLength();
}

void TCustomMemo::fitArrival(int position, const QString& inserted)
{
    QTextCursor range(document());
    range.setPosition(position);
    range.setPosition(position + int(inserted.size()), QTextCursor::KeepAnchor);
    // Changed again meanwhile: that change was looked at on its own.
    if (range.selectedText() != inserted || ByteLength() <= ceiling())
        return;
    const qsizetype rest = ByteLength() - cp936::byteLength(inserted);
    range.insertText(bytelimit::fitInsertion(toDocumentBreaks(inserted), ceiling() - rest));
}

qsizetype TCustomMemo::ceiling() const
{
    return std::max<qsizetype>(FMaxBytes, FProgramBytes);
}

QStringList TCustomMemo::Lines() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

qsizetype TCustomMemo::room() const
{
    const QString selected = textCursor().selectedText(); // breaks come as U+2029
    return FMaxBytes - (ByteLength() - cp936::byteLength(selected));
}

void TCustomMemo::keyPressEvent(QKeyEvent* event)
{
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    const bool printable =
        !typed.isEmpty() && (typed.front().isPrint() || typed.front() == QLatin1Char('\t'));
    // A key that types a separator or a control character along with printable text (the
    // editor would insert it as it is) brings its text in cleaned.
    const bool cleaned = printable && !lineBreak && !textarrival::arrivesWhole(typed);
    if ((FMaxBytes > 0 || cleaned) && !isReadOnly() && (lineBreak || printable)) {
        const QString insert = lineBreak ? QString(QChar::ParagraphSeparator)
                               : cleaned ? toDocumentBreaks(typed)
                                         : typed;
        const qsizetype need = cp936::byteLength(insert);
        // Cheap test first: no character takes more than two bytes.
        const bool surelyFits =
            FMaxBytes == 0 || 2 * (document()->characterCount() - 1) + need <= FMaxBytes;
        const qsizetype space = surelyFits ? need : room();
        if (need > space || cleaned) {
            const QString kept = bytelimit::fitInsertion(insert, space);
            if (!kept.isEmpty()) {
                textCursor().insertText(kept);
                ensureCursorVisible();
            }
            event->accept();
            return;
        }
    }
    // Shift+Enter would break the line inside its paragraph; a memo knows lines only.
    if (lineBreak && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, typed,
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TCustomMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString& raw = event->commitString();
    const QString commit = toDocumentBreaks(raw);
    const bool fits = FMaxBytes == 0 || commit.isEmpty() || cp936::byteLength(commit) <= room();
    if (fits && commit == raw) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Part of a word is another word ("示范工程" cut is "示范工"): a commit that does not fit
    // goes in not at all.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits ? commit : QString(), event->replacementStart(),
                        event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    event->setAccepted(cut.isAccepted());
    if (!fits)
        tellCut(0);
}

void TCustomMemo::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = toDocumentBreaks(source->text());
    const qsizetype whole = text.size();
    if (FMaxBytes > 0)
        text = bytelimit::fitInsertion(text, room());
    if (!text.isEmpty()) {
        textCursor().insertText(text);
        ensureCursorVisible();
    }
    if (text.size() < whole)
        tellCut(fieldnotes::characterCount(text));
}

TFlatMemo::TFlatMemo(QWidget* parent) : TCustomMemo(parent)
{
    // A one-pixel frame keeps the contents inside the border we paint.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    updateBackground();
}

void TFlatMemo::SetColorFocused(const QColor& color)
{
    FColors.focused = color;
    updateBackground();
}

void TFlatMemo::SetColorBorder(const QColor& color)
{
    FColors.border = color;
    update();
}

void TFlatMemo::SetColorFlat(const QColor& color)
{
    FColors.flat = color;
    updateBackground();
}

bool TFlatMemo::event(QEvent* event)
{
    // The frame of the scroll area itself (the viewport paints apart from it).
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        flatlook::drawBorder(painter, rect(), FColors.border, lineWidth());
        return true;
    }
    return TCustomMemo::event(event);
}

void TFlatMemo::focusInEvent(QFocusEvent* event)
{
    FFocused = true;
    updateBackground();
    TCustomMemo::focusInEvent(event);
}

void TFlatMemo::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason) {
        FFocused = false;
        updateBackground();
    }
    TCustomMemo::focusOutEvent(event);
}

void TFlatMemo::updateBackground()
{
    flatlook::applyBackground(this, FColors, FFocused);
}
