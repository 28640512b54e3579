/*
 * Turns the results of a checking run into the text shown on a terminal. ReportBytes joins the
 * block ResultLines makes for each result, then adds ClosingLine and ProblemsAgain, and
 * VerdictText gives a result the same wording in its block and in the repetition at the end. Lines
 * that carry paths or finding texts pass through one local helper that cleans them with
 * TerminalSafe. No state is kept between calls, so the blocks can be made on several threads at
 * once.
 */
#include "check/Report.h"

#include "check/Table.h"

namespace {

QString line(const QString& text)
{
    // The newline is added after the cleaning, which would turn it into "?" as well; a text with a
    // line break inside therefore still takes one line.
    return TerminalSafe(text) + u'\n';
}

} // namespace

QString TerminalSafe(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        // The C0 controls, DEL and the C1 controls are replaced one for one, tab and newline
        // included, so the length stays the same.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            c = u'?';
    }
    return safe;
}

QString ResultLines(const TReceived& received, const TChecked& result)
{
    const QString path = ShownPath(received, result);
    // Both texts go in with a single arg call, so a "%2" inside a path is not taken for a
    // placeholder.
    if (!result.IsApplication)
        return line(QStringLiteral("跳过  %1（%2）")
                        .arg(path, result.Skipped.isEmpty() ? QStringLiteral("不是申报文件")
                                                            : result.Skipped));
    QString lines = line(VerdictText(result) + QStringLiteral("  ") + path);
    for (const TFinding& finding : result.Findings)
        lines += line(QStringLiteral("    %1  %2")
                          .arg(finding.Severity == TFinding::Problem ? QStringLiteral("问题")
                                                                     : QStringLiteral("警告"),
                               finding.Text));
    return lines;
}

QString VerdictText(const TChecked& result)
{
    const qsizetype problems = result.problems();
    const qsizetype warnings = result.warnings();
    // A count of zero is left out: 2 problems without warnings give "有问题 2".
    if (problems > 0 && warnings > 0)
        return QStringLiteral("有问题 %1，警告 %2").arg(problems).arg(warnings);
    if (problems > 0)
        return QStringLiteral("有问题 %1").arg(problems);
    return warnings > 0 ? QStringLiteral("警告 %1").arg(warnings) : QStringLiteral("通过");
}

QString ProblemsAgain(const TReceived& received, const std::vector<TChecked>& results)
{
    QString lines;
    qsizetype count = 0;
    for (const TChecked& result : results) {
        if (!result.IsApplication || result.problems() == 0)
            continue;
        lines += line(VerdictText(result) + QStringLiteral("  ") + ShownPath(received, result));
        ++count;
    }
    if (count == 0)
        return {};
    // The count is filled in before the lines are appended, so a "%1" in a path stays as it is.
    return QStringLiteral("其中有问题的 %1 份：\n").arg(count) + lines;
}

QString CountsText(const TBatchCounts& counts)
{
    // The total covers applications only: 5 passed, 2 warned and 1 failed give 8, however many
    // entries were skipped.
    QString text = QStringLiteral("共 %1 份申报：通过 %2 份，警告 %3 份，有问题 %4 份")
                       .arg(counts.Passed + counts.Warned + counts.Failed)
                       .arg(counts.Passed)
                       .arg(counts.Warned)
                       .arg(counts.Failed);
    if (counts.OtherXml > 0)
        text += QStringLiteral("；跳过 %1 个其他 XML 文件").arg(counts.OtherXml);
    if (counts.Entries > 0)
        text += QStringLiteral("；另跳过 %1 项").arg(counts.Entries);
    if (counts.Unreadable > 0)
        text += QStringLiteral("；%1 个路径无法读取").arg(counts.Unreadable);
    return text;
}

QString ClosingLine(const TReceived& received, const std::vector<TChecked>& results)
{
    qsizetype passed = 0;
    qsizetype warned = 0;
    qsizetype failed = 0;
    qsizetype skipped = 0;
    qsizetype entries = 0; // entries that yield no application
    for (const TChecked& result : results) {
        // Each result is counted once, by its worst finding: one with both problems and warnings
        // counts as failed only. An empty Skipped marks other XML.
        if (!result.IsApplication)
            ++(result.Skipped.isEmpty() ? skipped : entries);
        else if (result.problems() > 0)
            ++failed;
        else if (result.warnings() > 0)
            ++warned;
        else
            ++passed;
    }
    const QString total = CountsText(
        {passed, warned, failed, skipped, entries, qsizetype(received.Unreadable.size())});
    return total + QStringLiteral("。\n");
}

QByteArray ReportBytes(const TReceived& received, const std::vector<TChecked>& results, int jobs)
{
    // Each result's lines are made on the checking threads, then put together in order.
    std::vector<QByteArray> parts(results.size());
    // Each call writes only the element at its own index, in a vector sized beforehand, so no lock
    // is needed and the order does not depend on which thread ends first.
    ParallelFor(results.size(), jobs,
                [&](size_t i) { parts[i] = ResultLines(received, results[i]).toUtf8(); });
    QByteArray report;
    qsizetype size = 0;
    for (const QByteArray& part : parts)
        size += part.size();
    report.reserve(size + 200);
    for (const QByteArray& part : parts)
        report += part;
    return report + ClosingLine(received, results).toUtf8() +
           ProblemsAgain(received, results).toUtf8();
}

QString ProgressText(size_t done, size_t total)
{
    constexpr int width = 30;
    // Multiplying first keeps the fraction: 5 of 20 gives 150 / 20 = 7 marks and 23 dashes. A
    // total of zero shows a full bar instead of dividing by it.
    const int filled = total == 0 ? width : int(done * width / total);
    return QStringLiteral("检查 [%1%2] %3/%4")
        .arg(QString(filled, u'#'), QString(width - filled, u'-'))
        .arg(done)
        .arg(total);
}
