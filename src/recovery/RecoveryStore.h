#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Where the recovery copies live: one folder (the user's data folder) holding, for every
// running or dead instance, "copy-ID.xml" and its lock "copy-ID.lock". An instance holds its
// own lock (flock) while it runs; the kernel lets go of it when the process ends however it
// ends, so a copy whose lock can be taken is one left by an instance that no longer runs.

// Creates folder and any missing folder above it, readable by the user only. False, with
// *error set, when it cannot be made.
bool MakePrivateFolder(const QString& folder, QString* error);

// This instance's own copy, under its lock.
class TRecoveryStore
{
public:
    explicit TRecoveryStore(QString folder);
    ~TRecoveryStore(); // lets go of the lock; the lock file goes when no copy is left
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const QString& Folder() const { return FFolder; }
    // The folder made and the lock taken; tried again by each write until it works.
    bool Open(QString* error);
    bool IsOpen() const { return FLock >= 0; }
    // The copy's path; empty before Open.
    QString CopyFile() const;
    // Writes the copy atomically (opening the store first when needed).
    bool Write(const QByteArray& bytes, QString* error);
    // Removes the copy, if there. True when none is left.
    bool Remove(QString* error);

private:
    QString FFolder; // ends with a separator
    QString FId;
    int FLock = -1;
};

// A copy left by an instance that no longer runs, locked for this one from TakeLeftCopies()
// until it is discarded, kept or moved away.
class TLeftCopy
{
public:
    TLeftCopy(QString copyFile, QString lockFile, int lock, QDateTime modified);
    ~TLeftCopy(); // keeps the copy; lets go of its lock
    TLeftCopy(TLeftCopy&& other) noexcept;
    TLeftCopy& operator=(TLeftCopy&& other) noexcept;
    TLeftCopy(const TLeftCopy&) = delete;
    TLeftCopy& operator=(const TLeftCopy&) = delete;

    const QString& CopyFile() const { return FCopyFile; }
    const QDateTime& Modified() const { return FModified; }
    // Deletes the copy and its lock.
    bool Discard(QString* error);
    // Moves a copy that does not read aside under a name of its own in the same folder,
    // kept for the user: gives its new path, or empty with *error set.
    QString MoveAside(QString* error);
    // Starts program with arguments as a process of its own that inherits the copy's lock,
    // so that the copy is held all the while: here until the start, by the new process from
    // then on (AdoptLeftCopy). The copy stays on the disk and this instance lets it go. False,
    // with *error set and the copy still held here, when the program could not be started.
    bool HandOver(const QString& program, const QStringList& arguments, QString* error);

private:
    void release();
    QString FCopyFile;
    QString FLockFile;
    int FLock = -1;
    QDateTime FModified;
};

// The copies in folder left by instances that no longer run, newest first, each locked for
// this instance. A running instance's copy is never among them. Locks of dead instances
// without a copy, and their temporary files, are removed on the way.
std::vector<TLeftCopy> TakeLeftCopies(const QString& folder);

// The copy copyFile in folder, locked for this instance: handed over by the instance that
// started this one (its lock inherited), or else left by an instance that no longer runs.
// None, with *error set, when the file is not a copy in folder, when it is gone (its lock is
// then removed), or when a running instance holds it (nothing touched).
std::optional<TLeftCopy> AdoptLeftCopy(const QString& folder, const QString& copyFile,
                                       QString* error);
