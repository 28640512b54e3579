#pragma once

#include <QString>

// Copies source to destination, replacing an existing destination only once the new copy
// is complete, so a failed copy leaves the old one as it was. A destination that is the
// source itself (same path, a link to it) is left alone and counts as copied. On failure
// returns false with the reason in errorText (when given).
bool CopyFileReplacing(const QString& source, const QString& destination,
                       QString* errorText = nullptr);
