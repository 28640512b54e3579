#pragma once

#include <QByteArrayView>
#include <QFileDevice>

// Writes every byte to a file opened Unbuffered, going on after a short write. The write
// that cannot go on (a full disk, a file size limit) then fails itself, and the file's
// errorString() tells why; a buffered or single write loses that reason to "Unknown error".
inline bool WriteWhole(QFileDevice& file, QByteArrayView bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
