#pragma once

#include "base/PlainFile.h"

#include <QString>

// Copies source to destination, replacing an existing destination only once the new copy
// is complete, so a failed copy leaves the old one as it was. A destination that is the
// source itself (the same path, another name of the same file) is left alone and counts as
// copied.
//
// The source must be a regular file, opened without blocking (a pipe or a device is
// refused, never waited on); with Links::Refuse a symbolic link in its place is refused
// too. A copy that does not come out with the length the source had when opened has failed.
// The destination is never written through: a symbolic link, a folder or anything else
// that is not a regular file in its place is refused. On failure returns false with the
// reason, naming the file, in error (when given).
bool CopyFileReplacing(const QString& source, const QString& destination, QString* error = nullptr,
                       plainfile::Links sourceLinks = plainfile::Links::Follow);
