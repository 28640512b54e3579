/*
 * Carries out one check from the options to the exit code. The template and the output targets are
 * settled first, so a wrong argument ends the run before any application is read. Then the paths
 * are searched and checked with a progress bar on a terminal, and the results are sorted once, so
 * that tables and report share one order. Tables are written next, the report last, and the
 * failures gathered on the way decide the exit code.
 */
#include "Run.h"

#include "Batch.h"
#include "CsvOutput.h"
#include "NaturalOrder.h"
#include "Received.h"
#include "Report.h"
#include "Table.h"
#include "Template.h"
#include "ToolOutput.h"
#include "XlsxOutput.h"

#include "application/FieldTable.h"
#include "base/MessageText.h"
#include "base/SystemReason.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <thread>

#include <unistd.h>

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void complain(std::FILE* err, const QString& text)
{
    print(err, QStringLiteral("quelt-check: ") + TerminalSafe(text) + u'\n');
}

// A stream that remembers the first write that failed.
class TReportStream
{
public:
    explicit TReportStream(std::FILE* stream) : FStream(stream) {}

    void put(const QByteArray& bytes)
    {
        if (FError == 0 && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), FStream) !=
                               size_t(bytes.size()))
            FError = errno != 0 ? errno : EIO;
    }

    // Whether everything reached the stream; flushed first.
    bool whole()
    {
        // Written bytes may still sit in the stream's buffer, so a full disk or a closed pipe may
        // show only here.
        if (FError == 0 && std::fflush(FStream) != 0)
            FError = errno != 0 ? errno : EIO;
        return FError == 0;
    }
    int error() const { return FError; }

private:
    std::FILE* FStream;
    int FError = 0;
};

// The order the report and the tables show: the paths as they were named, and below each
// by name in natural order (申请人8 before 申请人79).
void sortResults(const TReceived& received, const std::vector<QString>& shown,
                 std::vector<TChecked>* results)
{
    struct Key
    {
        size_t Path;
        QString Shown;
    };
    std::vector<Key> keys;
    keys.reserve(results->size());
    for (const TChecked& result : *results) {
        const QString path = ShownPath(received, result);
        // shown.size() means that no named path matches, which sorts the result last. Otherwise
        // the first match wins: with "in" and "in/A" named, in/A/x.xml belongs to "in".
        size_t named = shown.size();
        for (size_t i = 0; i < shown.size() && named == shown.size(); ++i) {
            // The slash keeps "in/A" from claiming in/AB/x.xml.
            const QString base = shown[i].endsWith(u'/') ? shown[i] : shown[i] + u'/';
            if (path == shown[i] || path.startsWith(base))
                named = i;
        }
        keys.push_back({named, path});
    }
    // Positions are sorted instead of the results, so each key stays beside its result while the
    // order is worked out. The results are then moved once. Equal keys keep the order they came
    // in.
    std::vector<size_t> order(results->size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a].Path != keys[b].Path)
            return keys[a].Path < keys[b].Path;
        return NaturalPathLess(keys[a].Shown, keys[b].Shown);
    });
    std::vector<TChecked> sorted;
    sorted.reserve(results->size());
    for (size_t i : order)
        sorted.push_back(std::move((*results)[i]));
    *results = std::move(sorted);
}

// An output asked for: where it goes, or why it cannot be written.
struct TAskedOutput
{
    // Empty when this output was not asked for; inspecting and writing then do nothing.
    QString Name;
    std::optional<TToolOutput> Target;
    QString Refused; // it cannot be written (a folder): told after the check
};

} // namespace

int RunCheck(const TCheckOptions& options, std::FILE* out, std::FILE* err)
{
    const QString templateFile = options.Template.isEmpty() ? FindTemplate() : options.Template;
    if (templateFile.isEmpty()) {
        complain(err, QStringLiteral("找不到模板 Quelt.xml（程序旁和 share/quelt 下都没有），"
                                     "未检查任何申报；请用 --template 指定"));
        return ExitUnreadable;
    }

    // The outputs, before anything is read: none may be an input or lie inside one, nor
    // replace a file that is not a table of this program.
    std::vector<QByteArray> inputs = options.Paths;
    // The template counts as an input, so an output cannot overwrite it.
    inputs.push_back(QFile::encodeName(templateFile));
    TAskedOutput csv{options.Csv, {}, {}};
    TAskedOutput xlsx{options.Xlsx, {}, {}};
    const auto inspect = [&](TAskedOutput& asked, const auto& ownKind, const QString& kind) {
        if (asked.Name.isEmpty())
            return true;
        bool wrongArgument = false;
        asked.Target =
            InspectOutput(asked.Name, inputs, ownKind, kind, &asked.Refused, &wrongArgument);
        // Only a wrong argument stops the run here. Any other refusal stays in Refused, the check
        // goes on, and writeTable reports it at the end.
        if (!wrongArgument)
            return true;
        complain(err, asked.Refused + QStringLiteral("；未检查任何申报，未写入任何文件"));
        return false;
    };
    if (!inspect(csv, IsSummaryCsv, QStringLiteral("quelt-check 写的 CSV 汇总表")) ||
        !inspect(xlsx, IsSummaryWorkbook, QStringLiteral("quelt-check 写的汇总工作簿")))
        return ExitUsage;
    if (csv.Target && xlsx.Target && SameOutput(*csv.Target, *xlsx.Target)) {
        complain(err, QStringLiteral("--csv 与 --xlsx 是同一个文件 %1；未检查任何申报，"
                                     "未写入任何文件")
                          .arg(options.Csv));
        return ExitUsage;
    }
    // A workbook is no text for a terminal.
    if (xlsx.Target && xlsx.Target->Type == TToolOutput::StandardOutput &&
        ::isatty(::fileno(out)) == 1) {
        complain(err, QStringLiteral("--xlsx - 会把工作簿写到终端；请重定向到文件或管道。"
                                     "未检查任何申报，未写入任何文件"));
        return ExitUsage;
    }
    // A table on standard output sends the report to standard error.
    const bool tableOnOut = (csv.Target && csv.Target->Type == TToolOutput::StandardOutput) ||
                            (xlsx.Target && xlsx.Target->Type == TToolOutput::StandardOutput);
    TReportStream report(tableOnOut ? err : out);

    TCheckSettings settings;
    QString error;
    if (!LoadLimits(templateFile, &settings.Limits, &error)) {
        complain(err, QStringLiteral("模板 %1 无法载入，未检查任何申报（%2）")
                          .arg(QuoteForMessage(templateFile), QuoteForMessage(error)));
        return ExitUnreadable;
    }

    settings.Today = QDate::currentDate();
    // Rows and findings are built from the values after the check, so these must be kept when a
    // table is wanted.
    settings.KeepValues = !options.Csv.isEmpty() || !options.Xlsx.isEmpty();
    // hardware_concurrency may return 0 when the number is unknown; at least one job is used.
    settings.Jobs =
        options.Jobs > 0 ? options.Jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<size_t> done{0};
    // settings points to done, and the tick below refers to received and sinceDrawn. All of them
    // must live until FindAndCheck returns.
    settings.Done = &done;
    // Ticks come on this thread, the only one that adds candidates.
    TReceived received;
    const bool bar = ::isatty(::fileno(err)) == 1;
    QElapsedTimer sinceDrawn;
    if (bar)
        settings.Tick = [&] {
            // While the folders are searched the total grows; the last check draws it full.
            const size_t total = received.Candidates.size();
            const bool full = total > 0 && done == total;
            // Draws at most every 100 ms, apart from the first time and when all known candidates
            // are done.
            if (sinceDrawn.isValid() && sinceDrawn.elapsed() < 100 && !full)
                return;
            sinceDrawn.start();
            print(err, u'\r' + ProgressText(done, total));
            std::fflush(err);
        };
    std::vector<TChecked> results = FindAndCheck(options.Paths, options.Shown, settings, &received);
    // Returns to the start of the line and clears it, so the messages that follow do not run into
    // what is left of the bar.
    if (bar)
        print(err, QStringLiteral("\r\x1b[K"));
    for (const QString& message : received.Unreadable)
        complain(err, message);
    sortResults(received, options.Shown, &results);

    bool applications = false;
    bool problems = false;
    bool unread = false;
    std::vector<std::vector<TCell>> rows;
    std::vector<TFindingRow> findings;
    const auto value = [](const TChecked& result, const char16_t* key) {
        return result.Values.DisplayText(FieldOf(key));
    };
    for (const TChecked& result : results) {
        // An entry skipped for a reason has its row; other XML has none.
        if (!result.IsApplication && !result.Skipped.isEmpty() &&
            (!options.Csv.isEmpty() || !options.Xlsx.isEmpty()))
            rows.push_back(TableRow(received, result));
        if (!result.IsApplication)
            continue;
        applications = true;
        problems = problems || result.problems() > 0;
        // An application whose reading failed does not stop the others; it is remembered for the
        // exit code.
        unread = unread || result.Unread;
        if (!options.Csv.isEmpty() || !options.Xlsx.isEmpty())
            rows.push_back(TableRow(received, result));
        if (!options.Xlsx.isEmpty())
            for (const TFinding& finding : result.Findings)
                findings.push_back({ShownPath(received, result), value(result, u"kyName"),
                                    value(result, u"kyPrincipal"), value(result, u"cellphone"),
                                    finding.Field, finding.Text,
                                    finding.Severity == TFinding::Problem
                                        ? QStringLiteral("问题")
                                        : QStringLiteral("警告")});
    }

    // The tables are written before the report, which a closed pipe may cut short.
    QStringList tablesWritten;
    bool written = true;
    const auto writeTable = [&](const TAskedOutput& asked, const auto& make) {
        if (asked.Name.isEmpty())
            return;
        QByteArray bytes;
        QString why = asked.Refused;
        // The order matters: a refused output is not built, and a table is complete in memory
        // before WriteOutput is called, so a failure in making it leaves the target alone. Target
        // is read only when there was no refusal. One table's failure does not keep the other from
        // being written.
        if (why.isEmpty() && make(&bytes, &why) && WriteOutput(*asked.Target, bytes, &why)) {
            tablesWritten
                << (asked.Target->Type == TToolOutput::StandardOutput
                        ? QStringLiteral("汇总表已写到标准输出\n")
                        : QStringLiteral("汇总表已写入 %1\n").arg(TerminalSafe(asked.Name)));
        } else {
            complain(err, QStringLiteral("汇总表 %1 未写入（%2）").arg(asked.Name, why));
            written = false;
        }
    };
    writeTable(csv, [&](QByteArray* bytes, QString*) {
        *bytes = CsvDocument(TableHead(), rows);
        return true;
    });
    writeTable(xlsx, [&](QByteArray* bytes, QString* why) {
        return MakeWorkbook(TableHead(), rows, TableColumn(u"kyName") + 1, findings, bytes, why);
    });

    report.put(ReportBytes(received, results, settings.Jobs));
    // These lines were held back until now so that they stand below the report.
    report.put(tablesWritten.join(QString()).toUtf8());
    // Must come after the last put, since it flushes, and before the exit code is chosen.
    const bool whole = report.whole();
    if (!whole)
        complain(err,
                 QStringLiteral("报告未能完整写出（%1）").arg(SystemReasonText(report.error())));
    if (!applications)
        complain(err, QStringLiteral("没有找到申报文件"));
    std::fflush(err);
    // An incomplete run outranks problems found: one faulty application and one unreadable path
    // give ExitUnreadable. Finding no application counts as incomplete too, so an empty folder
    // does not pass. Warnings alone still give ExitPassed.
    if (!received.Unreadable.isEmpty() || unread || !written || !whole || !applications)
        return ExitUnreadable;
    return problems ? ExitProblems : ExitPassed;
}
