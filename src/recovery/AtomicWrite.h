#pragma once

#include <QByteArray>
#include <QString>

// Replaces path with bytes so that a crash or a power cut at any moment leaves the old file
// or the new one, whole: the bytes go into a temporary file beside it (created readable by
// the user only), which is flushed to the disk, renamed over path, and the folder flushed
// so the rename itself lasts. On failure nothing but the old file is left and *error
// says why in the user's words.
bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* error);

// Removes path, if there, and flushes its folder so the removal lasts. False, with *error
// set, when it stays.
bool RemoveDurably(const QString& path, QString* error);
