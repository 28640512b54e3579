/*
 * Opens a zip archive through libzip, lists its entries with readable names and reads single
 * entries into memory. Open gathers name, kind, size and index of the entries once; Read later
 * takes one of those records and fetches the content by its index. The archive stays open as long
 * as the object lives, because Read needs the same handle.
 */
#include "ZipArchive.h"

#include "base/SystemReason.h"

#include <QStringDecoder>

#include <sys/stat.h>
#include <zip.h>

namespace {

zip_t* archiveOf(void* archive)
{
    return static_cast<zip_t*>(archive);
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to the error object, so it is copied into a QString before
    // zip_error_fini releases it.
    const QString text = SystemReasonOf(QString::fromLocal8Bit(zip_error_strerror(&error)));
    zip_error_fini(&error);
    return text;
}

} // namespace

QString DecodeZipName(const QByteArray& raw, bool utf8Flagged)
{
    if (utf8Flagged)
        return QString::fromUtf8(raw);
    QStringDecoder gbk("GBK");
    return gbk.decode(raw);
}

TZipArchive::TZipArchive(void* archive) : FArchive(archive) {}

TZipArchive::~TZipArchive()
{
    // Closes the handle without writing anything back.
    zip_discard(archiveOf(FArchive));
}

std::unique_ptr<TZipArchive> TZipArchive::Open(const QByteArray& path, QString* error)
{
    int code = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_RDONLY, &code);
    if (!archive) {
        *error = zipErrorText(code);
        return nullptr;
    }
    // From here the object owns the handle, and leaving the function in any way releases it.
    std::unique_ptr<TZipArchive> result(new TZipArchive(archive));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
        // Entries skipped here leave gaps, so a place in FEntries may differ from Index; use Index
        // to address the archive.
        if (!raw || !strict)
            continue;
        // Strict reading turns a name without the UTF-8 flag from CP437 into UTF-8, which
        // changes it exactly when it holds bytes above ASCII; a flagged name stays as it is.
        const QByteArray rawName(raw);
        Entry entry;
        entry.Index = index;
        // A plain name such as "a.txt" reads the same both ways and is taken as UTF-8, which gives
        // the same text.
        entry.Name = DecodeZipName(rawName, rawName == QByteArray(strict));
        entry.Folder = entry.Name.endsWith(u'/');
        if (entry.Folder)
            entry.Name.chop(1);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            entry.Size = static_cast<qint64>(stat.size);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // A Unix archiver keeps the file mode in the upper 16 bits: 0xA1FF0000 gives octal
            // 120777, a symbolic link.
            const mode_t mode = attributes >> 16;
            entry.Link = S_ISLNK(mode);
        }
        result->FEntries.push_back(entry);
    }
    return result;
}

bool TZipArchive::Read(const Entry& entry, qint64 limit, QByteArray* bytes, QString* error) const
{
    // Compared before the buffer is sized, so an entry listed as too large costs no memory.
    if (entry.Size > limit) {
        *error = QStringLiteral("%1 字节，超过 %2 字节，未读取").arg(entry.Size).arg(limit);
        return false;
    }
    zip_file_t* file = zip_fopen_index(archiveOf(FArchive), entry.Index, 0);
    if (!file) {
        *error = SystemReasonOf(QString::fromLocal8Bit(zip_strerror(archiveOf(FArchive))));
        return false;
    }
    bytes->resize(entry.Size);
    qint64 done = 0;
    bool ok = true;
    // One call may return fewer bytes than asked, so reading goes on until the listed size is
    // reached. On failure bytes may hold a part of the entry; use it only when the result is true.
    while (done < entry.Size) {
        const zip_int64_t n =
            zip_fread(file, bytes->data() + done, static_cast<zip_uint64_t>(entry.Size - done));
        if (n <= 0) {
            *error = n < 0 ? SystemReasonOf(QString::fromLocal8Bit(zip_file_strerror(file)))
                           : QStringLiteral("压缩包中的文件不完整");
            ok = false;
            break;
        }
        done += n;
    }
    // The checksum is compared when the end is reached: read on to it.
    char beyond = 0;
    if (ok && zip_fread(file, &beyond, 1) != 0) {
        *error = SystemReasonOf(QString::fromLocal8Bit(zip_file_strerror(file)));
        ok = false;
    }
    zip_fclose(file);
    return ok;
}
