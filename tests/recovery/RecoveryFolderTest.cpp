// Where the recovery copies go: the user's own data folder, portable or installed, never
// the program's folder, which other users may read.
#include "application/ProgramFiles.h"

#include "TempFolder.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Builds a miniature installation under the temporary folder and checks which recovery folder
// ProgramFilesFor picks from it. SetUp creates the four folders and records them in places; the
// test then varies only the template beside the program and the writable flag.
class RecoveryFolder : public TempFolder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"bin", "share/quelt", "user", "docs"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
        // The closing slash keeps the later startsWith check to whole folder names: "bin/" is no
        // prefix of "binary/".
        places.ExecutableFolder = path(u"bin"_s) + u'/';
        places.DataFolders = {path(u"share/quelt"_s) + u'/'};
        places.UserDataFolder = path(u"user"_s) + u'/';
        places.DocumentsFolder = path(u"docs"_s) + u'/';
    }

    TProgramPlaces places;
};

} // namespace

TEST_F(RecoveryFolder, IsTheUsersDataFolderPortableOrInstalled)
{
    struct Case
    {
        const char* name;
        bool templateBeside;
        bool writable;
        bool portable;
    };
    const Case cases[] = {
        {"portable, a writable folder with its template", true, true, true},
        {"installed, the template in the data folders", false, false, false},
        {"installed, a read-only folder with its template", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one bin folder, so the template the first case wrote would otherwise
        // still be there for the second.
        QFile::remove(path(u"bin/Quelt.xml"_s));
        if (c.templateBeside)
            write(u"bin/Quelt.xml"_s, "<?xml version=\"1.0\"?><a/>");
        write(u"share/quelt/Quelt.xml"_s, "<?xml version=\"1.0\"?><a/>");
        // Only the flag changes; bin itself stays writable on disk, so the template can still be
        // written for the read-only case.
        places.ExecutableFolderWritable = c.writable;
        const TProgramFiles files = ProgramFilesFor(places);
        ASSERT_EQ(files.Portable, c.portable);
        EXPECT_EQ(files.RecoveryFolder, places.UserDataFolder);
        EXPECT_FALSE(files.RecoveryFolder.startsWith(places.ExecutableFolder));
    }
}
