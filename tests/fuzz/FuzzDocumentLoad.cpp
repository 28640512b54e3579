// libFuzzer target for the field-record document: any bytes go through LoadFromFile. A
// document that loads is saved and loaded again, and must give the same records: a save
// that writes what cannot be read back, or reads back differently, is a fault like a crash.
// So is a saved file that a second, strict reader refuses in its declared encoding.
#include "StrictXml.h"
#include "document/UnitXML.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input lives in memory: a memfd, opened by its /proc path like any file.
struct MemoryFile
{
    int fd = memfd_create("quelt-fuzz-input", 0);
    QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    bool put(const uint8_t* data, size_t size) const
    {
        if (fd < 0 || ftruncate(fd, 0) != 0)
            return false;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
};

// Saves go to a tmpfs when there is one, so the fuzzer does not wait on a disk.
QString saveFolder()
{
    return QDir(QStringLiteral("/dev/shm")).exists()
               ? QStringLiteral("/dev/shm/quelt-fuzz-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/quelt-fuzz-XXXXXX");
}

[[noreturn]] void fault(const char* what, const TOperateXML& document)
{
    std::fprintf(stderr, "%s: %s\n", what, document.ErrorText().toUtf8().constData());
    std::abort();
}

bool sameRecords(const TXMLRecords& a, const TXMLRecords& b, qsizetype* differing)
{
    if (a.Count() != b.Count()) {
        *differing = -1;
        return false;
    }
    for (qsizetype i = 0; i < a.Count(); ++i) {
        const TXMLRecord& x = a.Items(i);
        const TXMLRecord& y = b.Items(i);
        if (x.Key != y.Key || x.Extra != y.Extra || x.Value != y.Value ||
            x.MaxLength != y.MaxLength) {
            *differing = i;
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MemoryFile input;
    static QTemporaryDir folder(saveFolder());
    static const QString saved = folder.filePath(QStringLiteral("saved.xml"));
    if (!input.put(data, size) || !folder.isValid())
        std::abort();

    TOperateXML document;
    if (!document.LoadFromFile(input.path)) {
        if (document.ErrorText().isEmpty())
            fault("a failed load left no message", document);
        return 0;
    }
    // What was loaded saves, unless a value cannot be held by its node; that is reported.
    if (!document.SaveToFile(saved)) {
        if (document.ErrorText().isEmpty())
            fault("a failed save left no message", document);
        return 0;
    }
    QFile written(saved);
    if (!written.open(QIODevice::ReadOnly))
        std::abort();
    const strictxml::Reading strict = strictxml::read(written.readAll());
    if (!strict.ok && !strict.unsupportedEncoding) {
        std::fprintf(stderr, "a strict reader refuses the saved document: %s\n",
                     strict.error.c_str());
        std::abort();
    }
    TOperateXML again;
    if (!again.LoadFromFile(saved))
        fault("a saved document does not load", again);
    qsizetype differing = 0;
    if (!sameRecords(document.Records(), again.Records(), &differing)) {
        std::fprintf(stderr, "record %lld differs after a save\n",
                     static_cast<long long>(differing));
        if (differing >= 0) {
            const TXMLRecord& x = document.Records().Items(differing);
            const TXMLRecord& y = again.Records().Items(differing);
            std::fprintf(stderr, "  loaded: [%s] [%s] [%s] %d\n  saved:  [%s] [%s] [%s] %d\n",
                         x.Key.toUtf8().constData(), x.Extra.toUtf8().constData(),
                         x.Value.toUtf8().constData(), x.MaxLength, y.Key.toUtf8().constData(),
                         y.Extra.toUtf8().constData(), y.Value.toUtf8().constData(), y.MaxLength);
        }
        std::abort();
    }
    return 0;
}
