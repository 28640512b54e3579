#include "Run.h"

#include "Batch.h"
#include "CsvOutput.h"
#include "Received.h"
#include "Report.h"
#include "Table.h"
#include "Template.h"
#include "XlsxOutput.h"

#include "base/MessageText.h"

#include <QDate>
#include <QElapsedTimer>

#include <atomic>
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

} // namespace

int RunCheck(const TCheckOptions& options, std::FILE* out, std::FILE* err)
{
    if (options.Help) {
        print(out, QString::fromUtf8(kUsage));
        return ExitPassed;
    }

    const QString templateFile = options.Template.isEmpty() ? FindTemplate() : options.Template;
    if (templateFile.isEmpty()) {
        complain(err, QStringLiteral("找不到模板 Quelt.xml（程序旁和 share/quelt 下都没有），"
                                     "未检查任何申报；请用 --template 指定"));
        return ExitUnreadable;
    }
    TCheckSettings settings;
    QString error;
    if (!LoadLimits(templateFile, &settings.Limits, &error)) {
        complain(err, QStringLiteral("模板 %1 无法载入，未检查任何申报（%2）")
                          .arg(QuoteForMessage(templateFile), QuoteForMessage(error)));
        return ExitUnreadable;
    }

    settings.Today = QDate::currentDate();
    settings.KeepValues = !options.Csv.isEmpty() || !options.Xlsx.isEmpty();
    settings.Jobs =
        options.Jobs > 0 ? options.Jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<size_t> done{0};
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
            if (sinceDrawn.isValid() && sinceDrawn.elapsed() < 100 && !full)
                return;
            sinceDrawn.start();
            print(err, u'\r' + ProgressText(done, total));
            std::fflush(err);
        };
    const std::vector<TChecked> results =
        FindAndCheck(options.Paths, options.Shown, settings, &received);
    if (bar)
        print(err, QStringLiteral("\r\x1b[K"));
    for (const QString& message : received.Unreadable)
        complain(err, message);

    bool applications = false;
    bool problems = false;
    std::vector<std::vector<TCell>> rows;
    std::vector<TFindingRow> findings;
    for (const TChecked& result : results) {
        // An entry skipped for a reason has its row; other XML has none.
        if (!result.IsApplication && !result.Skipped.isEmpty() &&
            (!options.Csv.isEmpty() || !options.Xlsx.isEmpty()))
            rows.push_back(TableRow(received, result));
        if (!result.IsApplication)
            continue;
        applications = true;
        problems = problems || result.problems() > 0;
        if (!options.Csv.isEmpty() || !options.Xlsx.isEmpty())
            rows.push_back(TableRow(received, result));
        if (!options.Xlsx.isEmpty())
            for (const TFinding& finding : result.Findings)
                findings.push_back({ShownPath(received, result), finding.Field, finding.Text,
                                    finding.Severity == TFinding::Problem
                                        ? QStringLiteral("问题")
                                        : QStringLiteral("警告")});
    }

    // The tables are written before the report, which a closed pipe may cut short.
    QStringList tablesWritten;
    bool written = true;
    const auto writeTable = [&](const QString& file, bool ok) {
        if (ok) {
            tablesWritten << QStringLiteral("汇总表已写入 %1\n").arg(TerminalSafe(file));
        } else {
            complain(err, QStringLiteral("汇总表 %1 未写入（%2）").arg(file, error));
            written = false;
        }
    };
    if (!options.Csv.isEmpty())
        writeTable(options.Csv,
                   WriteFileWhole(options.Csv, CsvDocument(TableHead(), rows), &error));
    if (!options.Xlsx.isEmpty())
        writeTable(options.Xlsx, WriteWorkbook(options.Xlsx, TableHead(), rows, findings, &error));

    const QByteArray report = ReportBytes(received, results, settings.Jobs);
    std::fwrite(report.constData(), 1, size_t(report.size()), out);
    print(out, tablesWritten.join(QString()));
    if (!applications)
        complain(err, QStringLiteral("没有找到申报文件"));
    std::fflush(out);
    if (!received.Unreadable.isEmpty() || !written)
        return ExitUnreadable;
    return problems ? ExitProblems : ExitPassed;
}
