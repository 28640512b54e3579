/*
 * Decides what a change to a line edit may add, by comparing the proposed text with the last one
 * and trimming only the inserted part. The edit's signals keep that last text current, and a flag
 * raised during SetProgramText lifts the filter and the limit but not the character cleaning.
 */
#include "platform/LineByteLimit.h"

#include "base/Cp936.h"
#include "platform/ByteLimit.h"
#include "platform/FieldNotes.h"
#include "platform/TextArrival.h"

#include <QLineEdit>

TLineTextValidator::TLineTextValidator(QLineEdit* edit) : QValidator(edit), FEdit(edit)
{
    FLastText = edit->text();
    // textChanged comes after validation, so validate() still finds the previous text here.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { FLastText = text; });
    // A cut resets the edit's undo history, and with it the modified flag; the user did edit.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (!FEdit->isModified())
            FEdit->setModified(true);
    });
}

QString TLineTextValidator::Admitted(const QString& text) const
{
    QString admitted = textarrival::forLine(text);
    if (FFilter)
        admitted.removeIf([this](QChar c) { return !FFilter(c); });
    return admitted;
}

void TLineTextValidator::SetProgramText(const QString& text)
{
    FProgram = true;
    FEdit->setText(text);
    FProgram = false;
}

QValidator::State TLineTextValidator::validate(QString& input, int& pos) const
{
    qsizetype cursor = pos;
    QString text = textarrival::arrivesWhole(input) ? input : textarrival::forLine(input, &cursor);
    if (!FProgram && (FFilter || FMaxBytes > 0)) {
        const auto [prefix, suffix] = bytelimit::findInsertion(FLastText, text, cursor);
        const QString inserted = text.sliced(prefix, text.size() - suffix - prefix);
        QString kept = inserted;
        if (FFilter)
            kept.removeIf([this](QChar c) { return !FFilter(c); });
        if (FMaxBytes > 0) {
            // With a limit of 6, pasting "xyz" after "abcd" leaves rest at 4 and room for 2 bytes,
            // so "xy" stays and the note says 2.
            const qsizetype rest = cp936::byteLength(text) - cp936::byteLength(inserted);
            const qsizetype admitted = kept.size();
            kept = bytelimit::fitInsertion(kept, FMaxBytes - rest);
            if (kept.size() < admitted && fieldnotes::characterCount(inserted) > 1)
                TFieldNote::Show(FEdit, fieldnotes::cutNote(fieldnotes::characterCount(kept)));
        }
        if (kept.size() != inserted.size()) {
            text = text.first(prefix) + kept + text.last(suffix);
            // The cursor lands behind what was kept, not where the full insertion would have
            // ended.
            cursor = prefix + kept.size();
        }
    }
    if (text != input) {
        input = text;
        pos = int(cursor);
    }
    // Unwanted input is rewritten above, never refused, so the rest of a paste survives.
    return Acceptable;
}
