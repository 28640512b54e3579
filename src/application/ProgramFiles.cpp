#include "application/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#ifndef QUELT_BIN_TO_DATA
#define QUELT_BIN_TO_DATA "../share"
#endif

namespace {

const QString kTemplateName = QStringLiteral("Quelt.xml");
const QString kListName = QStringLiteral("SavePath.txt");

QString withSeparator(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// The executable's folder as bytes, whatever they are; empty when /proc is not there.
QByteArray executableFolderBytes()
{
    QByteArray target(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        if (n < target.size()) {
            target.truncate(n);
            break;
        }
        target.resize(target.size() * 2);
    }
    const qsizetype slash = target.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : target.left(slash);
}

// The XDG rules: a path in these variables that is not absolute is invalid and ignored
// (the default stands instead). Qt takes it as it is, so it goes from the environment
// before Qt reads it, for this process and the dialogs it opens.
void ignoreRelativeXdgFolders()
{
    for (const char* one : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const QByteArray value = qgetenv(one);
        if (!value.isEmpty() && !value.startsWith('/'))
            qunsetenv(one);
    }
    for (const char* list : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const QByteArray value = qgetenv(list);
        const QList<QByteArray> folders = value.split(':');
        QList<QByteArray> kept;
        for (const QByteArray& folder : folders)
            if (folder.startsWith('/'))
                kept << folder;
        if (value.isEmpty() || kept.size() == folders.size())
            continue;
        if (kept.isEmpty())
            qunsetenv(list);
        else
            qputenv(list, kept.join(':'));
    }
}

} // namespace

QString FolderPathFromBytes(const QByteArray& folder, bool* named)
{
    const QString text = QFile::decodeName(folder);
    const bool roundTrips = QFile::encodeName(text) == folder;
    if (named)
        *named = roundTrips;
    if (roundTrips)
        return withSeparator(text);
    // Qt holds file names as text; a name that is not UTF-8 is reached through a
    // descriptor kept open for the life of the process, one per folder.
    static QHash<QByteArray, int> descriptors;
    int fd = descriptors.value(folder, -1);
    if (fd < 0) {
        fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return {};
        descriptors.insert(folder, fd);
    }
    return QStringLiteral("/proc/self/fd/%1/").arg(fd);
}

TProgramFiles ProgramFilesFor(const TProgramPlaces& places)
{
    TProgramFiles files;
    const QString beside = places.ExecutableFolder + kTemplateName;
    files.TemplatePlaces << beside;
    for (const QString& folder : places.DataFolders) {
        const QString place = folder + kTemplateName;
        if (!files.TemplatePlaces.contains(place))
            files.TemplatePlaces << place;
    }
    files.TemplateFile = beside;
    for (const QString& place : files.TemplatePlaces) {
        if (QFileInfo(place).isFile()) {
            files.TemplateFile = place;
            break;
        }
    }

    // A folder set up read-only with a list its users may write is portable too.
    files.Portable = files.TemplateFile == beside && QFileInfo(beside).isFile() &&
                     (places.ExecutableFolderWritable || places.ExecutableListWritable);
    const QString documents = places.DocumentsFolder + QString::fromUtf16(kSaveFolderName) + u'/';
    if (files.Portable) {
        files.SavedListFile = places.ExecutableFolder + kListName;
        // A folder without a name to show cannot be proposed, nor recorded in the list.
        // Nor can one that takes no save folder.
        files.SaveFolder = places.ExecutableFolderNamed && places.ExecutableFolderWritable
                               ? places.ExecutableFolder
                               : documents;
    } else {
        files.SavedListFile = places.UserDataFolder + kListName;
        files.SaveFolder = documents;
    }
    files.RecoveryFolder = places.UserDataFolder;
    return files;
}

TProgramPlaces CurrentProgramPlaces(const QString& folderOverride)
{
    ignoreRelativeXdgFolders();
    TProgramPlaces places;
    if (!folderOverride.isEmpty()) {
        places.ExecutableFolder = withSeparator(folderOverride);
    } else {
        const QByteArray bytes = executableFolderBytes();
        if (!bytes.isEmpty())
            places.ExecutableFolder = FolderPathFromBytes(bytes, &places.ExecutableFolderNamed);
        if (places.ExecutableFolder.isEmpty()) {
            places.ExecutableFolder = withSeparator(QCoreApplication::applicationDirPath());
            places.ExecutableFolderNamed = true;
        }
    }
    places.ExecutableFolderWritable =
        ::access(QFile::encodeName(places.ExecutableFolder).constData(), W_OK) == 0;
    const QByteArray list = QFile::encodeName(places.ExecutableFolder + kListName);
    places.ExecutableListWritable = QFileInfo(places.ExecutableFolder + kListName).isFile() &&
                                    ::access(list.constData(), W_OK) == 0;

    const QString own = QStringLiteral("quelt/");
    // The install's data folder, relative to its bin folder. A descriptor path must keep
    // its "..", which only the kernel can resolve.
    const QString installData = places.ExecutableFolder + QStringLiteral(QUELT_BIN_TO_DATA);
    places.DataFolders << (places.ExecutableFolderNamed ? withSeparator(installData)
                                                        : installData + u'/') +
                              own;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        places.DataFolders << withSeparator(folder) + own;
    places.UserDataFolder =
        withSeparator(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    places.DocumentsFolder =
        withSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return places;
}
