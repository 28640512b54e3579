/*
 * Implements the single-line edits, which leave the question of what text may enter to a
 * TLineTextValidator each of them owns. Program text goes in through the validator's own setter,
 * while the user's changes reach it through QLineEdit. Input method commits are checked one step
 * earlier, by a helper both edit families share, because the validator would cut them instead of
 * refusing them. The flat edits also track focus to choose their background, and the number edit
 * converts between its text and a double.
 */
#include "platform/FlatEdit.h"

#include "base/Cp936.h"
#include "platform/FieldNotes.h"
#include "platform/LineByteLimit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLocale>
#include <QPainter>

#include <functional>

namespace {

// Hands an input method's event to the edit (through pass), its commit taken out when it
// does not fit whole: part of a word is another word ("示范工程" cut is "示范工").
void takeInputMethodEvent(QLineEdit* edit, const TLineTextValidator& limit,
                          QInputMethodEvent* event,
                          const std::function<void(QInputMethodEvent*)>& pass)
{
    const QString& commit = event->commitString();
    // With a limit of 10 and 8 bytes of text, 4 of them selected, the room is 10 - (8 - 4) = 6.
    if (limit.MaxBytes() > 0 && !commit.isEmpty() && !edit->isReadOnly()) {
        // The commit replaces the selection.
        const qsizetype room = limit.MaxBytes() - (cp936::byteLength(edit->text()) -
                                                   cp936::byteLength(edit->selectedText()));
        // Measured after filtering, so characters that would be dropped anyway do not make a
        // commit too long.
        if (cp936::byteLength(limit.Admitted(commit)) > room) {
            // The preedit text and its attributes still go through, so the edit's composition
            // display stays in step with the input method.
            QInputMethodEvent refused(event->preeditString(), event->attributes());
            pass(&refused);
            // The caller looks at the original event, so it needs the outcome of the substitute.
            event->setAccepted(refused.isAccepted());
            TFieldNote::Show(edit, fieldnotes::cutNote(0));
            return;
        }
    }
    pass(event);
}

} // namespace

TCustomFlatEdit::TCustomFlatEdit(QWidget* parent)
    : QLineEdit(parent), FLimit(new TLineTextValidator(this))
{
    setValidator(FLimit);
    // The border is ours; the style's frame would add a second one.
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
    updateBackground();
}

void TCustomFlatEdit::SetColorFocused(const QColor& color)
{
    FColors.focused = color;
    updateBackground();
}

void TCustomFlatEdit::SetColorBorder(const QColor& color)
{
    FColors.border = color;
    // A repaint is enough here, since paintEvent reads the border colour afresh.
    update();
}

void TCustomFlatEdit::SetColorFlat(const QColor& color)
{
    FColors.flat = color;
    updateBackground();
}

void TCustomFlatEdit::SetMaxLength(int bytes)
{
    // Only stores the number: text already in the edit is not cut.
    FLimit->SetMaxBytes(bytes);
}

int TCustomFlatEdit::MaxLength() const
{
    return FLimit->MaxBytes();
}

void TCustomFlatEdit::SetCharFilter(bool (*filter)(QChar))
{
    FLimit->SetCharFilter(filter);
}

void TCustomFlatEdit::focusInEvent(QFocusEvent* event)
{
    FFocused = true;
    updateBackground();
    QLineEdit::focusInEvent(event);
}

void TCustomFlatEdit::focusOutEvent(QFocusEvent* event)
{
    // A context menu takes the focus for a moment; the field is still the one being edited.
    if (event->reason() != Qt::PopupFocusReason) {
        FFocused = false;
        updateBackground();
    }
    QLineEdit::focusOutEvent(event);
}

void TCustomFlatEdit::paintEvent(QPaintEvent* event)
{
    // The base paints first, or it would cover the border.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    flatlook::drawBorder(painter, rect(), FColors.border);
}

void TCustomFlatEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // The qualified call reaches the base handler; an unqualified one would come back here without
    // end.
    takeInputMethodEvent(this, *FLimit, event,
                         [this](QInputMethodEvent* e) { QLineEdit::inputMethodEvent(e); });
}

void TCustomFlatEdit::updateBackground()
{
    flatlook::applyBackground(this, FColors, FFocused);
}

TFlatSpinEditFloat::TFlatSpinEditFloat(QWidget* parent) : TCustomFlatEdit(parent)
{
    SetValue(0);
}

double TFlatSpinEditFloat::Value() const
{
    bool ok = false;
    // Reads with the same system locale SetValue writes with, so the decimal separator agrees.
    const double value = QLocale::system().toDouble(text().trimmed(), &ok);
    return ok ? value : 0.0;
}

void TFlatSpinEditFloat::SetValue(double value)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, with the region's
    // decimal separator.
    SetText(locale.toString(value, 'g', 15));
}

void TEdit::inputMethodEvent(QInputMethodEvent* event)
{
    takeInputMethodEvent(this, *FLimit, event,
                         [this](QInputMethodEvent* e) { QLineEdit::inputMethodEvent(e); });
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), FLimit(new TLineTextValidator(this))
{
    setValidator(FLimit);
}

void TEdit::SetMaxLength(int bytes)
{
    FLimit->SetMaxBytes(bytes);
}

int TEdit::MaxLength() const
{
    return FLimit->MaxBytes();
}

void TCustomFlatEdit::SetText(const QString& text)
{
    FLimit->SetProgramText(text);
}

void TEdit::SetText(const QString& text)
{
    FLimit->SetProgramText(text);
}
