#pragma once

#include "application/Application.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The whole form as a recovery copy holds it: every field's stored text, the attachment
// rows (each row's text and the file chosen for it, empty when none), the application file
// the form belongs to (empty for a new one) and when it was last changed.
struct TRecoveryForm
{
    TApplication Values;
    QStringList RowTexts; // row 0 first; never empty once read
    QStringList RowFiles; // by row, as long as RowTexts
    QString OwnerFile;
    QDateTime ChangedAt;

    friend bool operator==(const TRecoveryForm&, const TRecoveryForm&) = default;
};

// The copy's bytes: a field-record document in UTF-8 written by the document layer, one
// record for each field of the field table, then records of its own (see the README).
// Empty, with error set, when a value cannot be written (a character XML cannot hold).
QByteArray ComposeRecoveryCopy(const TRecoveryForm& form, QString* error);

// Reads a copy. False, with error set, when the file does not load as a whole copy (cut
// short, not XML, a field or a record of its own missing).
bool ReadRecoveryCopy(const QString& file, TRecoveryForm* form, QString* error);
bool ReadRecoveryCopyBytes(const QByteArray& bytes, const QString& name, TRecoveryForm* form,
                           QString* error);

// The name the question shows: the project title, or （未填课题名称） when it has none.
QString RecoveryTitle(const TRecoveryForm& form);
