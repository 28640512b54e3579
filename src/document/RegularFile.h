#pragma once

#include <QByteArray>
#include <QString>

// Reads a file whole, refusing anything that is not a regular file without ever blocking on
// it: a named pipe or a device may never end, or never open. On failure *reason holds a
// Chinese description without the file name (the system's reason in brackets).
bool ReadRegularFile(const QString& fileName, QByteArray* bytes, QString* reason);
