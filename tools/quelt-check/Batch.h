#pragma once

#include "CheckApplication.h"
#include "Findings.h"
#include "Received.h"

#include "application/Application.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

// The outcome for one candidate file.
struct TChecked
{
    size_t Folder = 0;          // in TReceived::Folders
    QString File;               // its name in that folder
    bool IsApplication = false; // false: skipped, it is some other XML or Skipped says why
    QString Skipped;            // why an entry that yields no application was skipped
    bool Loaded = false;        // the document loaded; otherwise Findings says why
    bool Unread = false;        // the file (or the archive's entry) could not be read
    TApplication Values;
    TFindings Findings;
    // Worked out while checking, on the checking threads, for the checks across the batch.
    QStringList Attachments; // the names of the attach value
    QString Project;         // 课题名称 and 申报单位 trimmed, empty unless both are there

    qsizetype problems() const;
    qsizetype warnings() const;
};

struct TCheckSettings
{
    TLimits Limits;
    QDate Today;
    int Jobs = 1;
    bool KeepValues = true; // the values are kept for the tables; without them only findings
    std::atomic<size_t>* Done = nullptr;       // counts checked candidates, for a progress bar
    std::function<void()> Tick;                // runs on the calling thread while they are checked
    const std::atomic<bool>* Cancel = nullptr; // set: no more candidates are checked
};

// Finds the candidates under the paths, checks them on Jobs threads, then runs the checks
// across the batch (files no application names, the same
// project twice). One result per candidate, in their order, whatever the number of threads.
// The candidates of one archive file are checked on one thread, in one pass through it: an
// entry is read when its check comes, so each thread holds one entry at a time (with the
// archives inside archives that enclose it).
std::vector<TChecked> FindAndCheck(const std::vector<QByteArray>& paths,
                                   const std::vector<QString>& shown,
                                   const TCheckSettings& settings, TReceived* received);

// Reads one application file of an archive where the walk found it (ordinal and whole name),
// through the archives that enclose it; false with the reason in error.
bool ReadArchiveEntry(const TArchivePlace& place, qint64 ordinal, const QByteArray& name,
                      QByteArray* bytes, QString* error);

// A name in a folder as the report shows it.
QString JoinPath(const QString& folder, const QString& name);
// The outcome of a check that was stopped by a throw; what: the reason.
TChecked FailedCheck(const TReceived& received, size_t candidate, const QString& what);
// The path of a result as the user named it.
QString ShownPath(const TReceived& received, const TChecked& checked);

// Runs work(i) for i in [0, count) on up to jobs threads; tick() runs on the calling thread
// about ten times a second, and once after all are done. A throw out of work(i) is caught on
// its thread: failed(i, what) runs there and the other items go on; without failed, the
// first throw is raised again on the calling thread once every thread has ended.
void ParallelFor(size_t count, int jobs, const std::function<void(size_t)>& work,
                 const std::function<void()>& tick = {},
                 const std::function<void(size_t, const QString&)>& failed = {});
