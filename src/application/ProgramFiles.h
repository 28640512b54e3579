#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the program's own files live: the template it reads, the saved-file list it keeps
// and the folder its save dialog proposes.
//
// Portable: the executable's folder holds the template and may be written (or holds a
// SavePath.txt that may be), so everything stays beside the executable. Installed: otherwise; the
// template is looked for beside the executable and then in the data folders, the list lives in the
// user's data folder and saves are proposed in the user's documents. Nothing is written into an
// install.

// What the decision is made from. Every folder ends with a separator.
struct TProgramPlaces
{
    QString ExecutableFolder;
    // False when the folder's name does not survive as text (bytes that are not UTF-8):
    // ExecutableFolder then opens it, but is no name to show or to record.
    bool ExecutableFolderNamed = true;
    bool ExecutableFolderWritable = false;
    bool ExecutableListWritable = false; // a SavePath.txt beside the executable may be written
    // The install's own data folder first, then the standard ones, each with "quelt/".
    QStringList DataFolders;
    QString UserDataFolder;  // the user's data folder for this program
    QString DocumentsFolder; // the user's documents
};

struct TProgramFiles
{
    bool Portable = false;
    // Every place the template is looked for, in order.
    QStringList TemplatePlaces;
    // The first of them that holds a file; the first place when none does.
    QString TemplateFile;
    QString SavedListFile;
    // The folder the save dialog proposes, ending with a separator. It may not exist yet.
    QString SaveFolder;
    // The user's own data folder, where the form's recovery copies are kept, portable or
    // not: never the program's folder, which other users may read.
    QString RecoveryFolder;
};

// The folder in the user's documents where saves are proposed when installed.
inline constexpr char16_t kSaveFolderName[] = u"课题申报";

TProgramFiles ProgramFilesFor(const TProgramPlaces& places);

// The places of this process: the executable's folder (or folderOverride, when not empty),
// the data folders beside the install and the user's standard folders.
TProgramPlaces CurrentProgramPlaces(const QString& folderOverride);

// A path that opens the folder whose name is these bytes: the name itself when it reads as
// text and back unchanged, otherwise a /proc/self/fd path of a descriptor kept open on it.
// Ends with a separator. Empty when the folder cannot be opened.
QString FolderPathFromBytes(const QByteArray& folder, bool* named = nullptr);
