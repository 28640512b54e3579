/*
 * Runs a whole check for a caller that shows the outcome as rows, and writes chosen rows to a
 * table file. CheckBatch loads the template's limits, has FindAndCheck walk the paths and check
 * what it finds, then turns each result into a TOfficeRow and adds a row for each unreadable
 * message. The rows carry their table cells and findings ready made, so WriteBatchTable works from
 * them alone, without checking again. Result texts also serve as keys for Count, which is why they
 * come from shared functions.
 */
#include "check/OfficeBatch.h"

#include "check/Batch.h"
#include "check/CsvOutput.h"
#include "check/Received.h"
#include "check/Template.h"
#include "check/ToolOutput.h"
#include "check/XlsxOutput.h"

#include "application/AttachValue.h"
#include "base/MessageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TCell textCell(const QString& value)
{
    TCell cell;
    cell.Value = value;
    return cell;
}

// The row of an entry that yields no application: folder, file, result, no count, why.
std::vector<TCell> otherCells(const QString& folder, const QString& file, const QString& result,
                              const QString& why)
{
    // As wide as the table's head, which must have at least five columns; those not set here, the
    // count in 3 among them, stay blank.
    std::vector<TCell> cells(size_t(TableHead().size()));
    cells[0] = textCell(folder);
    cells[1] = textCell(file);
    cells[2] = textCell(result);
    cells[4] = textCell(why);
    return cells;
}

// By the name's bytes, as the check looks: a name that is not UTF-8 does not survive text.
qint64 diskSize(const QByteArray& path)
{
    // -1 when the file cannot be examined, which the "<= 0" test in rowOf puts together with empty
    // files.
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// Takes the findings and values out of checked, so this must be the last use of it; the path,
// result text and cells are made first, while it is still whole.
TOfficeRow rowOf(const TReceived& received, const TCandidate& candidate, TChecked& checked,
                 const QStringList& bases)
{
    const TFolder& folder = received.Folders[checked.Folder];
    const QString container = FolderPath(received, checked.Folder);
    TOfficeRow row;
    row.Path = ShownPath(received, checked);
    row.Container = container;
    // Finds the opened path this row came from; the first match wins, and a single base needs no
    // match. With base "/home/a/收件" the row "收件/张三/张三.xml" is joined to "/home/a". With no match
    // FullPath stays empty.
    for (const QString& base : bases)
        if (row.Path.startsWith(QFileInfo(base).fileName() + u'/') || bases.size() == 1) {
            row.FullPath = JoinPath(QFileInfo(base).absolutePath(), row.Path);
            break;
        }
    row.InArchive = bool(folder.Archive);
    // A candidate without an entry has nothing to open again, so the fields that locate its file
    // are left at their defaults.
    if (candidate.Entry != kNoIndex) {
        const TFolderEntry& entry = folder.Entries[candidate.Entry];
        if (row.InArchive) {
            row.Archive = folder.Archive;
            row.Ordinal = entry.Ordinal;
            row.EntryName = entry.Raw;
        } else {
            row.DiskFile = folder.DiskPathOf(entry);
            row.SavedAt = QFileInfo(QFile::decodeName(row.DiskFile)).lastModified();
        }
    }
    // Two kinds end here: files skipped for a stated reason, which are listed in the table, and
    // files that proved not to be applications, which WriteBatchTable leaves out.
    if (!checked.IsApplication) {
        row.Type = TOfficeRow::Skipped;
        row.Result = SkippedText();
        row.Listed = !checked.Skipped.isEmpty();
        row.Cells = row.Listed ? TableRow(received, checked)
                               : otherCells(container, checked.File, row.Result,
                                            QStringLiteral("不是申报文件"));
        return row;
    }
    row.Result = ResultText(checked);
    row.Cells = TableRow(received, checked);
    row.Findings = std::move(checked.Findings);
    using A = TOfficeRow::Attachment;
    for (const QString& name : checked.Attachments) {
        A::State state = A::Present;
        // An unsafe name is never looked up, so file stays null for it.
        const TFolderEntry* file = IsSafeAttachName(name) ? folder.Find(name) : nullptr;
        // The order matters: file is used only after the null test, and the size and permission
        // only once it is known to be a file. Permission is asked only on disk.
        if (!IsSafeAttachName(name))
            state = A::UnsafeName;
        else if (!file)
            state = A::Missing;
        else if (file->Type != TFolderEntry::File)
            state = A::NotAFile;
        else if ((folder.Archive ? file->Size : diskSize(folder.DiskPathOf(*file))) <= 0)
            state = A::Empty;
        else if (!folder.Archive && ::access(folder.DiskPathOf(*file).constData(), R_OK) != 0)
            state = A::Unreadable;
        A attachment;
        attachment.Name = name;
        attachment.Is = state;
        if (file) {
            // -1 marks a file on disk, which has no place in an archive.
            attachment.Ordinal = folder.Archive ? file->Ordinal : -1;
            attachment.EntryName = file->Raw;
        }
        row.Attachments.push_back(std::move(attachment));
    }
    row.Loaded = checked.Loaded;
    if (row.Loaded)
        row.Values = std::move(checked.Values);
    return row;
}

} // namespace

// Compares the displayed text, so result must be exactly what a row carries, such as
// SkippedText().
qsizetype TOfficeBatch::Count(const QString& result) const
{
    return std::count_if(Rows.begin(), Rows.end(),
                         [&](const TOfficeRow& row) { return row.Result == result; });
}

QString AttachmentStateText(TOfficeRow::Attachment::State state)
{
    switch (state) {
    case TOfficeRow::Attachment::Present:
        return QStringLiteral("在");
    case TOfficeRow::Attachment::Missing:
        return QStringLiteral("缺少");
    case TOfficeRow::Attachment::Empty:
        return QStringLiteral("空文件");
    case TOfficeRow::Attachment::NotAFile:
        return QStringLiteral("不是普通文件");
    case TOfficeRow::Attachment::Unreadable:
        return UnreadableText();
    // Leaves the switch for the text at the end. With no default label, a compiler can warn when a
    // new state is not handled.
    case TOfficeRow::Attachment::UnsafeName:
        break;
    }
    return QStringLiteral("文件名不安全");
}

QString SkippedText()
{
    return QStringLiteral("跳过");
}

QString UnreadableText()
{
    return QStringLiteral("无法读取");
}

// Returns no rows when the template fails, with Error set, or when cancelled, with Cancelled set.
// cancel may be null and progress empty.
TOfficeBatch CheckBatch(const QStringList& paths, const QString& templateFile,
                        const std::atomic<bool>* cancel,
                        const std::function<void(size_t, size_t)>& progress)
{
    TOfficeBatch batch;
    batch.Paths = paths;
    TCheckSettings settings;
    QString error;
    if (templateFile.isEmpty()) {
        batch.Error = QStringLiteral("找不到模板 Quelt.xml（程序旁和 share/quelt 下都没有），"
                                     "未检查任何申报。");
        return batch;
    }
    if (!LoadLimits(templateFile, &settings.Limits, &error)) {
        batch.Error = QStringLiteral("模板 %1 无法载入，未检查任何申报（%2）。")
                          .arg(QuoteForMessage(templateFile), QuoteForMessage(error));
        return batch;
    }
    // Read once, so every file is judged by the same day even if the run passes midnight.
    settings.Today = QDate::currentDate();
    settings.KeepValues = true;
    // hardware_concurrency may return 0 when the number is not known; at least one job is needed.
    settings.Jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    settings.Cancel = cancel;
    std::atomic<size_t> done{0};
    // settings points at done, and Tick refers to done, received and progress; all of them live
    // until this function returns, so none may be used after that.
    settings.Done = &done;
    TReceived received;
    // The total is read anew at each tick, because received is still empty when this is set up.
    if (progress)
        settings.Tick = [&] { progress(done, received.Candidates.size()); };

    std::vector<QByteArray> bytes;
    std::vector<QString> shown;
    // Shown from the name of what was opened ("收件/张三/张三.xml"), as quelt-check shows
    // them when run beside it.
    QStringList bases;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        bases << clean;
        bytes.push_back(QFile::encodeName(clean));
        const QString name = QFileInfo(clean).fileName();
        // The root folder has an empty file name, so its whole path is shown.
        shown.push_back(name.isEmpty() ? clean : name);
    }
    std::vector<TChecked> results = FindAndCheck(bytes, shown, settings, &received);
    // Checked before any row is made: after a cancel the results may be incomplete and are
    // dropped.
    if (cancel && *cancel) {
        batch.Cancelled = true;
        return batch;
    }
    batch.Unreadable = received.Unreadable;
    batch.Rows.reserve(results.size() + size_t(received.Unreadable.size()));
    // results[i] belongs to Candidates[i]; the pairing is by index alone.
    for (size_t i = 0; i < results.size(); ++i)
        batch.Rows.push_back(rowOf(received, received.Candidates[i], results[i], bases));
    for (const QString& message : received.Unreadable) {
        TOfficeRow row;
        row.Type = TOfficeRow::Unreadable;
        row.Result = UnreadableText();
        row.Cells = otherCells(QString(), QString(), row.Result, message);
        // Such a row has no file of its own, so the message stands in for its path.
        row.Path = message;
        batch.Rows.push_back(std::move(row));
    }
    return batch;
}

// Writes the given rows to path, as CSV when it ends in ".csv" in either case, otherwise as a
// workbook. Only the workbook receives the separate list of findings.
bool WriteBatchTable(const QString& path, const std::vector<const TOfficeRow*>& rows,
                     QString* error)
{
    std::vector<std::vector<TCell>> cells;
    std::vector<TFindingRow> findings;
    for (const TOfficeRow* row : rows) {
        if (row->Type != TOfficeRow::Application && !row->Listed)
            continue;
        cells.push_back(row->Cells);
        // A cell of this row by its field key; an unknown column, or one beyond the row's cells,
        // gives an empty text.
        const auto value = [&](const char16_t* key) {
            const int column = TableColumn(key);
            return column >= 0 && size_t(column) < row->Cells.size()
                       ? row->Cells[size_t(column)].Value
                       : QString();
        };
        for (const TFinding& finding : row->Findings)
            findings.push_back({row->Path, value(u"kyName"), value(u"kyPrincipal"),
                                value(u"cellphone"), finding.Field, finding.Text,
                                finding.Severity == TFinding::Problem ? QStringLiteral("问题")
                                                                      : QStringLiteral("警告")});
    }
    // The document is built whole in memory first, so a workbook that cannot be made leaves the
    // file at path untouched.
    QByteArray bytes;
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        bytes = CsvDocument(TableHead(), cells);
    else if (!MakeWorkbook(TableHead(), cells, TableColumn(u"kyName") + 1, findings, &bytes, error))
        return false;
    // The file chosen in the dialog: a pipe or a device is written into, never replaced.
    bool wrongArgument = false;
    const std::optional<TToolOutput> output =
        InspectOutput(path, {}, {}, QString(), error, &wrongArgument);
    return output && WriteOutput(*output, bytes, error);
}
