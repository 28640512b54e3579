#pragma once

#include <QString>

class QFileDevice;

// Why the system refused a file operation, in the user's words: the common reasons (no such
// file, no permission, a full disk, a read-only file system, a quota, a folder where a file
// was meant and the reverse, a name too long, a file already there, an input/output error,
// a file size limit) in Chinese; any other in the system's own text. One table for the
// window and the tools.

// The reason of an errno value; 0 (nothing known) gives "原因不明".
QString SystemReasonText(int error);

// The reason a QFile or QSaveFile gives in errorString(), in the same words. Where that says
// nothing ("Unknown error", "No error", empty), error (errno taken right after the failed
// call; 0 when not known) or else the kind of failure the device records tells why. QSaveFile's
// refusal of an existing file that may not be written gives the system's reason for it.
QString FileErrorReason(const QFileDevice& file, int error = 0);

// A reason the system gave as text (Qt's, or a library's message built from strerror): a
// common reason in it put in the table's words, any other text kept as it is.
QString SystemReasonOf(const QString& systemText);
