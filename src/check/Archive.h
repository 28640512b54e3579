#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// An archive read entry by entry, in its own order, through libarchive: from a file on disk
// or from bytes in memory (an archive inside an archive). Zip, 7z, RAR 4 and 5, tar and its
// compressed forms, cab, lha, ISO images, cpio. Names that zip, RAR 4, cab and lha write
// without a UTF-8 flag are read as code page 936 (GBK), as Windows writes them.
class TArchive
{
public:
    struct Header
    {
        enum Kind { File, Folder, Link, Other };
        QByteArray Raw; // the name as libarchive gives it, in UTF-8 where it could convert it
        QString Name;   // decoded, "/" or "\" between its parts as the archive holds them
        Kind Type = File;
        qint64 Size = -1; // uncompressed; -1 when the header does not say
        bool Encrypted = false;
    };

    enum class Failure { None, UnknownFormat, Password, Other };

    ~TArchive();
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    // Nullptr when it does not open, with the reason and the kind of failure.
    static std::unique_ptr<TArchive> OpenFile(const QByteArray& path, QString* error,
                                              Failure* failure);
    static std::unique_ptr<TArchive> OpenBytes(const QByteArray& bytes, QString* error,
                                               Failure* failure);

    // The next entry's header; false at the end (error empty) or when it cannot be read.
    bool Next(Header* header, QString* error, Failure* failure = nullptr);
    // Reads the entry of the last header whole; refuses one larger than limit bytes.
    bool Read(qint64 limit, QByteArray* bytes, QString* error);
    // Hands the entry of the last header to write block by block, so that no more than a
    // block is held; false with the reason in error when the archive fails, or when write
    // returns false (with its own reason in error).
    bool ReadBlocks(const std::function<bool(const char*, qsizetype, QString*)>& write,
                    QString* error);

private:
    TArchive();
    bool open(QString* error, Failure* failure);
    Failure failureOf() const;
    QString libraryText() const;
    QString errorText() const; // in the user's words

    struct archive* FArchive = nullptr;
    struct archive_entry* FEntry = nullptr;
    int FFd = -1;
    QByteArray FBytes; // kept while libarchive reads them
};

// Whether a name is that of an archive (of a format read here or not), by its ending.
bool IsArchiveName(const QString& name);

// A name's bytes as text: UTF-8 when they are valid UTF-8, else code page 936.
QString DecodeName(const QByteArray& raw);
