#pragma once

#include "check/Findings.h"
#include "check/Received.h"
#include "check/Table.h"

#include "application/Application.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One row of the office window: an application, or an entry that yields none.
struct TOfficeRow
{
    enum Kind { Application, Skipped, Unreadable };
    Kind Type = Application;
    QString Result;           // 有问题, 警告, 通过; 跳过 or 无法读取 for the others
    std::vector<TCell> Cells; // the summary table's row (TableHead's columns)
    TFindings Findings;
    struct Attachment
    {
        enum State { Present, Missing, Empty, NotAFile, UnsafeName, Unreadable };
        QString Name;
        State Is = Missing;
        // For one that is there, to copy it out when the application opens from a copy:
        // inside an archive its place among the archive's entries and its whole name there;
        // on disk its name's own bytes.
        qint64 Ordinal = -1;
        QByteArray EntryName;
    };
    std::vector<Attachment> Attachments;
    QString Path;      // as the report shows it: from the opened folder's or archive's name
    QString FullPath;  // the same from the root of the file system
    QString Container; // the folder or archive it was found in, as shown
    bool Loaded = false;
    TApplication Values; // for the paper form; empty unless Loaded
    bool Listed = false; // skipped for a reason the tables give (not other XML)

    // Where it can be read: a file on disk (its bytes path), or an archive's entry, read
    // when it is opened (ReadArchiveEntry); neither for an entry that cannot be opened.
    QByteArray DiskFile;
    std::shared_ptr<const TArchivePlace> Archive;
    qint64 Ordinal = -1;
    QByteArray EntryName;
    bool InArchive = false;
    QDateTime SavedAt; // the file's modification time, when known
};

struct TOfficeBatch
{
    QStringList Paths; // as opened
    std::vector<TOfficeRow> Rows;
    QStringList Unreadable; // a message for each path that could not be read
    bool Cancelled = false;
    QString Error; // set: nothing was checked (the template did not load)

    qsizetype Count(const QString& result) const;
};

// Checks what is under paths with the office's checks on every core, as quelt-check does,
// against the limits of the template. progress(done, total) runs on the calling thread a few
// times a second; when cancel is set, the check stops and the batch comes back Cancelled.
TOfficeBatch CheckBatch(const QStringList& paths, const QString& templateFile,
                        const std::atomic<bool>* cancel = nullptr,
                        const std::function<void(size_t, size_t)>& progress = {});

// What the batch's rows give as a table for quelt-check's CSV and workbook writers: the
// application rows among rows and the entries skipped for a reason, in their order. False with the
// reason in error.
bool WriteBatchTable(const QString& path, const std::vector<const TOfficeRow*>& rows,
                     QString* error);

// "在", "缺少", "空文件", "不是普通文件", "文件名不安全", "无法读取".
QString AttachmentStateText(TOfficeRow::Attachment::State state);

// The result texts of rows that are no application.
QString SkippedText();
QString UnreadableText();
