#pragma once

#include "check/Findings.h"

#include "application/Application.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Byte limits of the template, by key: a key it gives no limit (or 0) is not limited.
using TLimits = QHash<QString, qint32>;

// What one application's values say on their own, every problem listed, in this order:
// the required fields in validation's order and words, then in field-map order the byte
// limits (code page 936), the coded values, the date and the amounts.
TFindings CheckValues(const TApplication& application, const TLimits& limits, const QDate& today);

// What the application's folder holds under a name.
struct TFileState
{
    enum Kind { Missing, Regular, NotRegular };
    Kind Type = Missing;
    qint64 Size = 0;
    int ReadError = 0; // errno when a regular file may not be read (0: it may, or not known)
};
using TFileLookup = std::function<TFileState(const QString& name)>;

// Every name of the attach value must be a safe name of a regular, non-empty file in the
// application's folder, which the one checking may read.
TFindings CheckAttachments(const TApplication& application, const TFileLookup& lookup);

// The fill-in date as Save stores it, "YYYY-MM-DD", when it is a real date.
std::optional<QDate> ReadStoredDate(const QString& value);

// A value quoted in a message: long ones with their middle elided.
QString QuoteValue(const QString& value);
