/*
 * Reads archives entry by entry through libarchive, from a file descriptor or from bytes in
 * memory. Two factories build the object, share one routine that enables the formats and opens the
 * source, and return null on failure. Next then fills one reused entry, and Read or ReadBlocks
 * take the data of the entry it last reached, so data must be taken before Next is called again.
 * The factories, Next, ReadBlocks and the destructor hold the thread in a UTF-8 locale while
 * libarchive works.
 */
#include "check/Archive.h"

#include "base/SystemReason.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// libarchive converts names into the charset of the thread's locale; in a UTF-8 locale every
// name converts, whatever locale the office runs in ("C" converts no Chinese name).
class Utf8Locale
{
public:
    Utf8Locale()
    {
        // Created once and kept for the life of the process. Where the system has no C.UTF-8 it is
        // null, FOld stays null, and neither constructor nor destructor changes the locale.
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8)
            FOld = uselocale(utf8);
    }
    // uselocale acts on the calling thread alone, so the object must end on the thread that made
    // it. Uses may nest, as when a failed OpenFile destroys its archive: each puts back the locale
    // it found.
    ~Utf8Locale()
    {
        if (FOld)
            uselocale(FOld);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t FOld = locale_t(nullptr);
};

constexpr size_t kBlock = 64 * 1024;

} // namespace

TArchive::TArchive() = default;

// Each part is tested because a failed open destroys a half-built object. The reader is freed
// before its descriptor is closed, as archive_read_open_fd leaves the closing to the caller;
// FBytes, a member, outlives this body and so the reader.
TArchive::~TArchive()
{
    const Utf8Locale locale;
    if (FEntry)
        archive_entry_free(FEntry);
    if (FArchive)
        archive_read_free(FArchive);
    if (FFd >= 0)
        ::close(FFd);
}

QString TArchive::libraryText() const
{
    const char* text = FArchive ? archive_error_string(FArchive) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

QString TArchive::errorText() const
{
    // A refusal of the system (a read error, no memory) in its words; anything else is the
    // archive's own fault, said in Chinese with libarchive's detail after it.
    const int code = FArchive ? archive_errno(FArchive) : 0;
    // libarchive also reports EILSEQ for a malformed file, EINVAL for misuse and -1 where it has
    // no code. Those are no refusals of the system, so they go on to the text about a damaged
    // archive, while ENOMEM, say, is told by SystemReasonText.
    if (code > 0 && code != EILSEQ && code != EINVAL)
        return SystemReasonText(code);
    const QString detail = libraryText();
    return detail.isEmpty() ? QStringLiteral("压缩包已损坏或不完整")
                            : QStringLiteral("压缩包已损坏或不完整：%1").arg(detail);
}

TArchive::Failure TArchive::failureOf() const
{
    // The kind is read from libarchive's English wording; a text that matches none of the tests
    // counts as Other.
    const QString text = libraryText();
    if (text.contains(u"Unrecognized archive format"))
        return Failure::UnknownFormat;
    // libarchive reads no archive whose headers are encrypted and says so in words only.
    if (text.contains(u"encrypt", Qt::CaseInsensitive) ||
        text.contains(u"password", Qt::CaseInsensitive) ||
        text.contains(u"passphrase", Qt::CaseInsensitive))
        return Failure::Password;
    return Failure::Other;
}

bool TArchive::open(QString* error, Failure* failure)
{
    FArchive = archive_read_new();
    FEntry = archive_entry_new2(FArchive);
    archive_read_support_filter_all(FArchive);
    // Only these formats are enabled, and the raw format is not among them: a plain .gz around a
    // single text file is decompressed but then matches no format.
    for (int (*format)(struct archive*) :
         {archive_read_support_format_zip, archive_read_support_format_7zip,
          archive_read_support_format_rar, archive_read_support_format_rar5,
          archive_read_support_format_tar, archive_read_support_format_gnutar,
          archive_read_support_format_cab, archive_read_support_format_lha,
          archive_read_support_format_iso9660, archive_read_support_format_cpio})
        format(FArchive);
    for (const char* option :
         {"zip:hdrcharset=GBK", "rar:hdrcharset=GBK", "cab:hdrcharset=GBK", "lha:hdrcharset=GBK"})
        archive_read_set_options(FArchive, option);
    // A descriptor of -1, as OpenBytes leaves it, selects the bytes in memory.
    const int opened =
        FFd >= 0 ? archive_read_open_fd(FArchive, FFd, kBlock)
                 : archive_read_open_memory(FArchive, FBytes.constData(), size_t(FBytes.size()));
    // Even a warning counts as a failure here. The texts are taken now because the factories
    // destroy the reader once this returns false.
    if (opened != ARCHIVE_OK) {
        *error = errorText();
        *failure = failureOf();
        return false;
    }
    return true;
}

std::unique_ptr<TArchive> TArchive::OpenFile(const QByteArray& path, QString* error,
                                             Failure* failure)
{
    const Utf8Locale locale;
    std::unique_ptr<TArchive> result(new TArchive);
    *failure = Failure::Other;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is checked on
    // the open descriptor, not the path, so the file tested is the file read.
    result->FFd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (result->FFd < 0 || ::fstat(result->FFd, &st) != 0) {
        *error = SystemReasonText(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("不是普通文件");
        return nullptr;
    }
    if (!result->open(error, failure))
        return nullptr;
    return result;
}

std::unique_ptr<TArchive> TArchive::OpenBytes(const QByteArray& bytes, QString* error,
                                              Failure* failure)
{
    const Utf8Locale locale;
    std::unique_ptr<TArchive> result(new TArchive);
    // An implicitly shared copy: it needs no second buffer, and it keeps the data alive when the
    // caller refills its own array.
    result->FBytes = bytes;
    if (!result->open(error, failure))
        return nullptr;
    return result;
}

bool TArchive::Next(Header* header, QString* error, Failure* failure)
{
    const Utf8Locale locale;
    error->clear();
    // libarchive's status codes fall as severity grows, so those below ARCHIVE_WARN are
    // ARCHIVE_FAILED and ARCHIVE_FATAL.
    const int status = archive_read_next_header2(FArchive, FEntry);
    if (status == ARCHIVE_EOF)
        return false;
    // A warning (a name that would not convert) still gives the entry.
    if (status < ARCHIVE_WARN) {
        *error = errorText();
        if (failure)
            *failure = failureOf();
        return false;
    }
    const char* name = archive_entry_pathname(FEntry);
    // Copied at once, since the next call reuses the entry. An entry without a name gets an empty
    // one.
    header->Raw = QByteArray(name ? name : "");
    header->Name = DecodeName(header->Raw);
    const mode_t type = archive_entry_filetype(FEntry);
    // The hard link is tested first because such an entry can carry the type of a regular file
    // while its content belongs to another entry.
    header->Type = archive_entry_hardlink(FEntry) || type == AE_IFLNK ? Header::Link
                   : type == AE_IFDIR                                 ? Header::Folder
                   : type == AE_IFREG                                 ? Header::File
                                                                      : Header::Other;
    // An entry typed as a file but named like "docs/" is a folder marked by its slash alone.
    if (header->Type == Header::File && header->Raw.endsWith('/'))
        header->Type = Header::Folder;
    header->Size = archive_entry_size_is_set(FEntry) ? qint64(archive_entry_size(FEntry)) : -1;
    header->Encrypted = archive_entry_is_encrypted(FEntry) != 0;
    return true;
}

bool TArchive::Read(qint64 limit, QByteArray* bytes, QString* error)
{
    const auto tooLarge = [&](qint64 size) {
        *error = QStringLiteral("%1 字节，超过 %2 字节，未读取").arg(size).arg(limit);
        bytes->clear();
        return false;
    };
    const qint64 size = archive_entry_size_is_set(FEntry) ? archive_entry_size(FEntry) : -1;
    if (size > limit)
        return tooLarge(size);
    bytes->clear();
    // The stated size is at most limit by now and serves only to reserve memory; an unknown one
    // starts with a single block.
    bytes->reserve(size >= 0 ? size : qint64(kBlock));
    // A size the header leaves out, or gets wrong, is bounded as the bytes come.
    const bool read = ReadBlocks(
        [&](const char* block, qsizetype n, QString*) {
            // Tested before the append, so the array never grows past limit. With a limit of
            // 100000 and 65536 bytes held, a block of 40000 is refused and the message says
            // 105536: the size reached, not the entry's full size.
            if (bytes->size() + n > limit)
                return tooLarge(bytes->size() + n);
            bytes->append(block, n);
            return true;
        },
        error);
    if (!read)
        bytes->clear();
    return read;
}

bool TArchive::ReadBlocks(const std::function<bool(const char*, qsizetype, QString*)>& write,
                          QString* error)
{
    const Utf8Locale locale;
    char block[kBlock];
    for (;;) {
        // archive_read_data fills the gaps of sparse entries with zeros, so write receives one
        // continuous stream. An empty entry gives 0 at once and succeeds without a call to write.
        const la_ssize_t n = archive_read_data(FArchive, block, sizeof block);
        if (n == 0)
            return true;
        if (n < 0) {
            *error = errorText();
            return false;
        }
        if (!write(block, qsizetype(n), error))
            return false;
    }
}

bool IsArchiveName(const QString& name)
{
    static const QStringList endings = {
        u".zip"_s,  u".7z"_s,   u".rar"_s,  u".tar"_s, u".tgz"_s, u".tbz"_s, u".tbz2"_s,
        u".txz"_s,  u".tzst"_s, u".gz"_s,   u".bz2"_s, u".xz"_s,  u".zst"_s, u".lz"_s,
        u".lzma"_s, u".z"_s,    u".cab"_s,  u".lzh"_s, u".lha"_s, u".iso"_s, u".cpio"_s,
        u".arj"_s,  u".ace"_s,  u".zipx"_s, u".001"_s, u".wim"_s,
    };
    return std::any_of(endings.begin(), endings.end(), [&](const QString& ending) {
        // The name must be longer than the ending: "a.ZIP" is an archive name, ".zip" alone is
        // not. "a.tar.gz" matches through ".gz".
        return name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive);
    });
}

QString DecodeName(const QByteArray& raw)
{
    // Plain ASCII reads the same in UTF-8 and GBK, so no decoder is needed.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(raw);
    // UTF-8 goes first because its strict byte patterns expose other encodings. The GBK bytes D6
    // D0 (中) are no valid UTF-8, as D0 cannot follow D6 there, so they go on to the GBK decoder.
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.decode(raw);
}
