#include "LineByteLimit.h"

#include "ByteLimit.h"

#include <QLineEdit>

TByteLimitValidator::TByteLimitValidator(QLineEdit* edit) : QValidator(edit), FEdit(edit)
{
    FLastText = edit->text();
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { FLastText = text; });
    // A cut resets the edit's undo history, and with it the modified flag; the user did edit.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (!FEdit->isModified())
            FEdit->setModified(true);
    });
}

QValidator::State TByteLimitValidator::validate(QString& input, int& pos) const
{
    // Text set by the program arrives with the modified flag cleared.
    if (FMaxBytes == 0 || !FEdit->isModified())
        return Acceptable;
    if (const auto fitted = bytelimit::fitEdit(FLastText, input, pos, FMaxBytes)) {
        input = fitted->text;
        pos = int(fitted->cursor);
    }
    return Acceptable;
}
