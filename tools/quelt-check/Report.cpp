/*
 * Builds the plain text a user reads: one block for each result, a closing line of totals, and the
 * progress bar. Names and findings come from received files, so each result line passes through
 * TerminalSafe before its line break is added.
 */
#include "Report.h"

#include "Table.h"

namespace {

QString line(const QString& text)
{
    return TerminalSafe(text) + u'\n';
}

} // namespace

QString TerminalSafe(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        // Covers control characters, including escape, tab and line breaks, so a name can neither
        // steer the terminal nor start a new line. The length stays the same.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            c = u'?';
    }
    return safe;
}

QString ReportText(const TReceived& received, const std::vector<TChecked>& results)
{
    QString report;
    qsizetype passed = 0;
    qsizetype warned = 0;
    qsizetype failed = 0;
    qsizetype skipped = 0;
    for (const TChecked& result : results) {
        const QString path = ShownPath(received, result);
        if (!result.IsApplication) {
            ++skipped;
            report += line(QStringLiteral("跳过  %1（不是申报文件）").arg(path));
            continue;
        }
        const QString verdict = ResultText(result);
        // An application with both problems and warnings counts as failed only, so the three
        // counts add up to the number of applications.
        if (result.problems() > 0)
            ++failed;
        else if (result.warnings() > 0)
            ++warned;
        else
            ++passed;
        if (result.Findings.empty())
            report += line(verdict + QStringLiteral("  ") + path);
        else
            report += line(
                QStringLiteral("%1 %2  %3").arg(verdict).arg(result.Findings.size()).arg(path));
        for (const TFinding& finding : result.Findings)
            report += line(QStringLiteral("    %1  %2")
                               .arg(finding.Severity == TFinding::Problem ? QStringLiteral("问题")
                                                                          : QStringLiteral("警告"),
                                    finding.Text));
    }
    QString total = QStringLiteral("共 %1 份申报：通过 %2 份，警告 %3 份，有问题 %4 份")
                        .arg(passed + warned + failed)
                        .arg(passed)
                        .arg(warned)
                        .arg(failed);
    if (skipped > 0)
        total += QStringLiteral("；跳过 %1 个其他 XML 文件").arg(skipped);
    if (!received.Unreadable.isEmpty())
        total += QStringLiteral("；%1 个路径无法读取").arg(received.Unreadable.size());
    report += total + QStringLiteral("。\n");
    return report;
}

QString ProgressText(size_t done, size_t total)
{
    constexpr int width = 30;
    // Rounded down: 5 of 20 gives 5 * 30 / 20 = 7 marks and 23 dashes. A total of zero draws a
    // full bar and avoids the division.
    const int filled = total == 0 ? width : int(done * width / total);
    return QStringLiteral("检查 [%1%2] %3/%4")
        .arg(QString(filled, u'#'), QString(width - filled, u'-'))
        .arg(done)
        .arg(total);
}
