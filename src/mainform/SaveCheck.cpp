/*
 * Keeps one program-wide check, empty until set, and formats a list of findings for display.
 */
#include "mainform/SaveCheck.h"

namespace {

TSaveCheck& current()
{
    static TSaveCheck check;
    return check;
}

// The type matches findings.size(), as std::min needs both arguments alike.
constexpr qsizetype kShown = 10;

} // namespace

void SetSaveCheck(TSaveCheck check)
{
    current() = std::move(check);
}

const TSaveCheck& SaveCheck()
{
    return current();
}

QString SaveCheckText(const QStringList& findings)
{
    if (findings.isEmpty())
        return {};
    QString text = QStringLiteral("\n\n请注意，收件检查会指出：");
    for (qsizetype i = 0; i < std::min(findings.size(), kShown); ++i)
        text += QStringLiteral("\n  ") + findings[i];
    // Twelve findings give ten lines, then this one with 12 and 10; exactly ten leave it out.
    if (findings.size() > kShown)
        text += QStringLiteral("\n  ……共 %1 项，以上是前 %2 项。").arg(findings.size()).arg(kShown);
    return text;
}
