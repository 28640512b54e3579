#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A .zip archive opened for reading, its entries listed with their names decoded: UTF-8
// where the archive flags a name so, code page 936 (GBK) otherwise, as Windows writes them.
class TZipArchive
{
public:
    struct Entry
    {
        QString Name;        // the whole name inside the archive, "/" between its parts
        bool Folder = false; // a folder entry ("name/")
        bool Link = false;   // a symbolic link stored by a Unix archiver
        qint64 Size = 0;     // uncompressed size
        std::uint64_t Index = 0;
    };

    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Nullptr with the reason in error when the file does not open as an archive.
    static std::unique_ptr<TZipArchive> Open(const QByteArray& path, QString* error);

    const std::vector<Entry>& Entries() const { return FEntries; }
    // Reads an entry whole; refuses one larger than limit bytes.
    bool Read(const Entry& entry, qint64 limit, QByteArray* bytes, QString* error) const;

private:
    explicit TZipArchive(void* archive);
    void* FArchive; // zip_t
    std::vector<Entry> FEntries;
};

// The decoded form of a name stored in an archive: bytes flagged as UTF-8 (or plain
// ASCII) read as UTF-8, other bytes as GBK.
QString DecodeZipName(const QByteArray& raw, bool utf8Flagged);
