#pragma once

#include <QValidator>

class QLineEdit;

// What text may enter a single-line edit. It sits in the edit as its validator, because the
// validator sees every change of the text before any signal does, whatever the route
// (keys, paste, context menu, input method, drop, setText):
// - characters XML cannot hold never arrive (TextArrival.h), whoever brings them;
// - what the user adds passes the edit's character filter, if it has one, and is cut to
//   the byte limit, however it comes: typed, pasted, dropped, an input method, or set
//   through the accessibility interface (dictation, on-screen keyboards call setText); a
//   cut of more than one character (a paste or a drop: a key types one) is told in a note
//   under the edit (FieldNotes.h). Only text the program sets through SetProgramText is
//   let through whole.
//
// The edit must keep this validator: setValidator() on it would drop these rules.
class TLineTextValidator final : public QValidator
{
    Q_OBJECT

public:
    using CharFilter = bool (*)(QChar);

    explicit TLineTextValidator(QLineEdit* edit);

    void SetMaxBytes(int bytes) { FMaxBytes = bytes < 0 ? 0 : bytes; }
    int MaxBytes() const { return FMaxBytes; }
    // Which characters the user may add; nullptr: every one.
    void SetCharFilter(CharFilter filter) { FFilter = filter; }

    // What of text the user brings would enter, the byte limit left aside.
    QString Admitted(const QString& text) const;

    State validate(QString& input, int& pos) const override;

    // Sets the edit's text as the program's own: whole, past the limit and the filter.
    void SetProgramText(const QString& text);

private:
    QLineEdit* FEdit;
    QString FLastText; // the text before the change being validated
    int FMaxBytes = 0;
    bool FProgram = false; // SetProgramText is setting the text
    CharFilter FFilter = nullptr;
};
