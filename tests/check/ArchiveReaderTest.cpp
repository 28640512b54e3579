// The archive reader against a second reader, 7-Zip: RAR archives that WinRAR made
// (compressed, Unicode names, links), listed alike, every file read whole, names the same.
#include "check/Archive.h"

#include "QtPrinters.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Both readers' entries are reduced to this one shape, keyed by path in a map, so that a
// difference between them shows as a difference in kind or size.
struct Listed
{
    TArchive::Header::Kind type = TArchive::Header::File;
    qint64 size = -1; // files only
    bool operator==(const Listed&) const = default;
};

// The archive as `7z l -slt` lists it.
std::map<QString, Listed> sevenZipListing(const QString& file)
{
    QProcess process;
    // -slt prints an entry as a block of "Key = value" lines, and -sccUTF-8 fixes the output
    // encoding that the decoding below relies on.
    process.start(u"7z"_s, {u"l"_s, u"-slt"_s, u"-sccUTF-8"_s, file});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    std::map<QString, Listed> listed;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    // The archive's own properties, which include a Path line too, stand above this divider.
    // Starting after it keeps the archive itself out of the entries.
    const qsizetype start = lines.indexOf(u"----------"_s);
    EXPECT_GE(start, 0);
    QString path;
    Listed entry;
    bool folder = false;
    // Stores the entry collected so far and resets the state for the next one. An empty path means
    // nothing was collected yet, as at the first Path line.
    const auto flush = [&] {
        if (path.isEmpty())
            return;
        // A link stays a link whatever its Folder line said; otherwise the Folder line decides
        // between folder and file.
        if (entry.type != TArchive::Header::Link)
            entry.type = folder ? TArchive::Header::Folder : TArchive::Header::File;
        // Folders and links get the same -1 that the test gives them on the archive's side, so
        // their sizes never differ.
        if (entry.type != TArchive::Header::File)
            entry.size = -1;
        listed[path] = entry;
        path.clear();
        entry = {};
        folder = false;
    };
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const auto value = [&](const QString& key) {
            // The 3 skips " = ": for "Size = 42" the key has 4 characters, and mid(7) leaves "42".
            return line.startsWith(key + u" = "_s) ? line.mid(key.size() + 3) : QString();
        };
        if (line.startsWith(u"Path = "_s)) {
            flush();
            path = value(u"Path"_s);
        } else if (line.startsWith(u"Folder = "_s)) {
            folder = value(u"Folder"_s) == u"+"_s;
        } else if (line.startsWith(u"Size = "_s)) {
            entry.size = value(u"Size"_s).toLongLong();
        } else if ((line.startsWith(u"Symbolic Link = "_s) &&
                    !value(u"Symbolic Link"_s).isEmpty()) ||
                   (line.startsWith(u"Hard Link = "_s) && !value(u"Hard Link"_s).isEmpty())) {
            entry.type = TArchive::Header::Link;
        }
    }
    // No Path line follows the last entry, so it has to be stored here.
    flush();
    return listed;
}

} // namespace

TEST(ArchiveReader, ReadsWhatWinRarWroteAsSevenZipDoes)
{
    for (const char* name : {"rar4-unicode.rar", "rar5-unicode.rar"}) {
        SCOPED_TRACE(name);
        const QString file =
            QStringLiteral(QUELT_TEST_DATA "/check/libarchive/") + QLatin1String(name);
        QString error;
        TArchive::Failure failure = TArchive::Failure::None;
        const std::unique_ptr<TArchive> archive =
            TArchive::OpenFile(QFile::encodeName(file), &error, &failure);
        ASSERT_TRUE(archive) << error.toStdString();
        std::map<QString, Listed> listed;
        TArchive::Header header;
        // Next returns false at the end and on failure alike; the check that error is empty after
        // the loop tells the two apart.
        while (archive->Next(&header, &error)) {
            QString path = header.Name;
            // Separators and trailing slashes are evened out, so that a folder given as "a\b\" has
            // the key "a/b".
            path.replace(u'\\', u'/');
            while (path.endsWith(u'/'))
                path.chop(1);
            Listed entry{header.Type, header.Type == TArchive::Header::File ? header.Size : -1};
            if (header.Type == TArchive::Header::File) {
                // The whole entry, its checksum compared at its end.
                QByteArray bytes;
                ASSERT_TRUE(archive->Read(1 << 20, &bytes, &error)) << error.toStdString();
                EXPECT_EQ(bytes.size(), header.Size) << path.toStdString();
            }
            listed[path] = entry;
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const std::map<QString, Listed> expected = sevenZipListing(file);
        // Without this, two empty listings would count as agreement.
        ASSERT_FALSE(expected.empty());
        // Equal counts, together with every expected path being found below, mean that neither
        // reader has an entry the other lacks.
        EXPECT_EQ(listed.size(), expected.size());
        for (const auto& [path, entry] : expected) {
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(listed.count(path));
            EXPECT_EQ(int(listed.at(path).type), int(entry.type));
            EXPECT_EQ(listed.at(path).size, entry.size);
        }
    }
}

TEST(ArchiveReader, TellsAnUnknownFormatFromADamagedArchive)
{
    const struct
    {
        // Where the bytes contain a zero, the length is given explicitly, because a QByteArray
        // made from a plain C string ends at the first zero.
        QByteArray bytes;
        TArchive::Failure failure;
    } cases[] = {
        {"plain text, no archive at all", TArchive::Failure::UnknownFormat},
        {QByteArray("\x60\xea\x29\x00 an ARJ header", 17), TArchive::Failure::UnknownFormat},
        {QByteArray("Rar!\x1a\x07\x00", 7) + QByteArray(40, '\x7f'), TArchive::Failure::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        QString error;
        TArchive::Failure failure = TArchive::Failure::None;
        std::unique_ptr<TArchive> archive = TArchive::OpenBytes(c.bytes, &error, &failure);
        // Opening may already fail, or succeed and leave the failure to Next. Both calls fill the
        // same error and failure, so the checks below hold either way.
        if (archive) {
            // Some damage shows only at the first header.
            TArchive::Header header;
            EXPECT_FALSE(archive->Next(&header, &error, &failure));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(int(failure), int(c.failure)) << error.toStdString();
    }
}

// An entry larger than the limit is refused and nothing of it kept; one of the limit's size
// is read whole.
TEST(ArchiveReader, AnEntryOverTheLimitIsRefusedAndNothingOfItKept)
{
    const QByteArray content(300, 'x');
    QProcess shell;
    // The content comes in on standard input and the tar goes out on standard output. The && chain
    // makes a failed step show in the exit code.
    shell.start(u"sh"_s, {u"-c"_s, u"d=$(mktemp -d) && cat > \"$d/a.xml\" && "
                                   u"tar -C \"$d\" -cf - a.xml && rm -r \"$d\""_s});
    shell.write(content);
    // cat waits for the end of its input, so the shell would not finish without this.
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    const QByteArray tar = shell.readAllStandardOutput();
    // The limits are zero, one byte short, the exact size and far above it. The cast comes before
    // the shift because 1 << 40 does not fit an int.
    for (const qint64 limit : {qint64(0), qint64(299), qint64(300), qint64(1) << 40}) {
        SCOPED_TRACE(limit);
        QString error;
        TArchive::Failure failure = TArchive::Failure::None;
        std::unique_ptr<TArchive> archive = TArchive::OpenBytes(tar, &error, &failure);
        ASSERT_TRUE(archive) << error.toStdString();
        TArchive::Header header;
        ASSERT_TRUE(archive->Next(&header, &error, &failure)) << error.toStdString();
        // Filled beforehand, so that an empty result after a refusal shows that Read cleared it.
        QByteArray bytes = "left from before";
        const bool read = archive->Read(limit, &bytes, &error);
        if (limit < content.size()) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(bytes.isEmpty());
            // The message gives the entry's size first and then the limit, so a limit of 299 reads
            // as 300 over 299.
            EXPECT_EQ(error, u"300 字节，超过 %1 字节，未读取"_s.arg(limit));
        } else {
            EXPECT_TRUE(read) << error.toStdString();
            EXPECT_EQ(bytes, content);
        }
    }
}
