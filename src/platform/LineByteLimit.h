#pragma once

#include <QValidator>

class QLineEdit;

// Byte limit of a single-line edit. It sits in the edit as its validator, because the
// validator sees every change of the text before any signal does, whatever the route
// (keys, paste, context menu, input method, drop). Changes made by the program (setText)
// leave the edit unmodified and are let through whole.
//
// The edit must keep this validator: setValidator() on it would drop the limit.
class TByteLimitValidator final : public QValidator
{
    Q_OBJECT

public:
    explicit TByteLimitValidator(QLineEdit* edit);

    void SetMaxBytes(int bytes) { FMaxBytes = bytes < 0 ? 0 : bytes; }
    int MaxBytes() const { return FMaxBytes; }

    State validate(QString& input, int& pos) const override;

private:
    QLineEdit* FEdit;
    QString FLastText; // the text before the change being validated
    int FMaxBytes = 0;
};
