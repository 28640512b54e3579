// Where the template, the saved-file list and the proposed save folder are: portable beside
// the executable, installed in the user's own folders; folders whose names are not UTF-8.
#include "application/ProgramFiles.h"
#include "ParamName.h"

#include "QtPrinters.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class ProgramPlaces : public TempFolder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"bin", "share/quelt", "local/quelt", "user", "docs"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
        places.ExecutableFolder = folder(u"bin"_s);
        places.ExecutableFolderWritable = true;
        places.DataFolders = {folder(u"share/quelt"_s), folder(u"local/quelt"_s)};
        places.UserDataFolder = folder(u"user"_s);
        places.DocumentsFolder = folder(u"docs"_s);
    }

    QString folder(const QString& name) const { return path(name) + u'/'; }

    TProgramPlaces places;
};

struct Layout
{
    const char* name;
    bool besideExecutable; // a template in bin/
    bool inData;           // a template in share/quelt/
    bool writable;         // bin/ may be written
    bool named;            // bin/ has a name that reads as text
    const char* templateFile;
    bool portable;
    const char* listFile;
    const char* saveFolder;
};

const Layout kLayouts[] = {
    // The build folder, or a folder unpacked from an archive: as it always was.
    {"PortableFolder", true, true, true, true, "bin/Quelt.xml", true, "bin/SavePath.txt", "bin/"},
    // Installed where the user cannot write: nothing goes into the install.
    {"ReadOnlyInstall", false, true, false, true, "share/quelt/Quelt.xml", false,
     "user/SavePath.txt", "docs/课题申报/"},
    // Installed into a folder the user owns (~/.local): still not written into.
    {"WritableInstall", false, true, true, true, "share/quelt/Quelt.xml", false,
     "user/SavePath.txt", "docs/课题申报/"},
    // A template beside a read-only executable is still the one read first.
    {"ReadOnlyFolderWithTemplate", true, true, false, true, "bin/Quelt.xml", false,
     "user/SavePath.txt", "docs/课题申报/"},
    // Nowhere: the first place is named, so a message says where it should be.
    {"NoTemplate", false, false, true, true, "bin/Quelt.xml", false, "user/SavePath.txt",
     "docs/课题申报/"},
    // A folder whose name cannot be shown stays portable but proposes the documents.
    {"UnnamedPortableFolder", true, false, true, false, "bin/Quelt.xml", true, "bin/SavePath.txt",
     "docs/课题申报/"},
};

void PrintTo(const Layout& layout, std::ostream* os)
{
    *os << layout.name;
}

class ProgramLayouts : public ProgramPlaces, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(ProgramLayouts, DecideWhereEachFileIs)
{
    const Layout& layout = GetParam();
    if (layout.besideExecutable)
        write(u"bin/Quelt.xml"_s, "<t/>");
    if (layout.inData)
        write(u"share/quelt/Quelt.xml"_s, "<t/>");
    places.ExecutableFolderWritable = layout.writable;
    places.ExecutableFolderNamed = layout.named;

    const TProgramFiles files = ProgramFilesFor(places);
    EXPECT_EQ(files.TemplateFile, path(QString::fromUtf8(layout.templateFile)));
    EXPECT_EQ(files.Portable, layout.portable);
    EXPECT_EQ(files.SavedListFile, path(QString::fromUtf8(layout.listFile)));
    EXPECT_EQ(files.SaveFolder, path(QString::fromUtf8(layout.saveFolder)));
    EXPECT_EQ(files.TemplatePlaces,
              (QStringList{path(u"bin/Quelt.xml"_s), path(u"share/quelt/Quelt.xml"_s),
                           path(u"local/quelt/Quelt.xml"_s)}));
}

INSTANTIATE_TEST_SUITE_P(, ProgramLayouts, ::testing::ValuesIn(kLayouts), ParamName);

TEST_F(ProgramPlaces, TemplateFromTheFirstDataFolderThatHoldsOne)
{
    write(u"local/quelt/Quelt.xml"_s, "<t/>");
    EXPECT_EQ(ProgramFilesFor(places).TemplateFile, path(u"local/quelt/Quelt.xml"_s));
    write(u"share/quelt/Quelt.xml"_s, "<t/>");
    EXPECT_EQ(ProgramFilesFor(places).TemplateFile, path(u"share/quelt/Quelt.xml"_s));
}

TEST_F(ProgramPlaces, AFolderNamedLikeTheTemplateIsNoTemplate)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"bin/Quelt.xml"_s));
    write(u"share/quelt/Quelt.xml"_s, "<t/>");
    const TProgramFiles files = ProgramFilesFor(places);
    EXPECT_EQ(files.TemplateFile, path(u"share/quelt/Quelt.xml"_s));
    EXPECT_FALSE(files.Portable);
}

TEST_F(ProgramPlaces, ThisProcessLooksBesideItsInstallAndInTheStandardFolders)
{
    const TProgramPlaces current = CurrentProgramPlaces(path(u"bin"_s));
    EXPECT_EQ(current.ExecutableFolder, folder(u"bin"_s));
    EXPECT_TRUE(current.ExecutableFolderNamed);
    EXPECT_TRUE(current.ExecutableFolderWritable); // the suite runs as root or as the owner
    ASSERT_GE(current.DataFolders.size(), 2);
    // The install's own data folder comes first: share/ beside bin/.
    EXPECT_EQ(current.DataFolders.first(), folder(u"share/quelt"_s));
    for (const QString& standard :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        EXPECT_TRUE(current.DataFolders.contains(QDir::cleanPath(standard) + u"/quelt/"_s))
            << standard.toStdString();
    EXPECT_EQ(current.UserDataFolder,
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/');
    EXPECT_EQ(current.DocumentsFolder,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/');

    // Without an override, the folder of this very executable.
    EXPECT_EQ(CurrentProgramPlaces(QString()).ExecutableFolder,
              QCoreApplication::applicationDirPath() + u'/');
}

// A folder from a Windows archive named in GBK ("中文" is D6D0 CEC4, not UTF-8).
TEST_F(ProgramPlaces, FolderWhoseNameIsNotUtf8IsStillOpened)
{
    const QByteArray gbk = QFile::encodeName(dir.path()) + "/\xd6\xd0\xce\xc4";
    ASSERT_EQ(::mkdir(gbk.constData(), 0755), 0);
    {
        const int fd = ::open((gbk + "/Quelt.xml").constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "<t/>", 4), 4);
        ::close(fd);
    }
    // The plain decoding loses the bytes: that name opens nothing.
    ASSERT_FALSE(QFile::exists(QFile::decodeName(gbk) + u"/Quelt.xml"_s));

    bool named = true;
    const QString reached = FolderPathFromBytes(gbk, &named);
    EXPECT_FALSE(named);
    ASSERT_FALSE(reached.isEmpty());
    EXPECT_EQ(FolderPathFromBytes(gbk), reached) << "one descriptor per folder";
    QFile file(reached + u"Quelt.xml"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << reached.toStdString();
    EXPECT_EQ(file.readAll(), "<t/>");

    // A UTF-8 name is its own path.
    named = false;
    EXPECT_EQ(FolderPathFromBytes(QFile::encodeName(path(u"bin"_s)), &named), folder(u"bin"_s));
    EXPECT_TRUE(named);
    // A folder that is not there cannot be opened.
    EXPECT_TRUE(FolderPathFromBytes(gbk + "\xff").isEmpty());
}

} // namespace
