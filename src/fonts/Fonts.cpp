/*
 * Registers Qt substitutes for two Chinese family names, choosing from fixed candidates only those
 * the font database lists.
 */
#include "fonts/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

// Keeps the order of candidates, which ranks them: Qt tries substitutes from first to last.
QStringList installed(const QStringList& candidates)
{
    const QStringList families = QFontDatabase::families();
    QStringList found;
    for (const QString& name : candidates) {
        if (families.contains(name, Qt::CaseInsensitive))
            found << name;
    }
    return found;
}

} // namespace

void installChineseFontSubstitutions()
{
    const QStringList song =
        installed({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                   QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    QStringList kai =
        installed({QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL KaitiM GB")});
    kai << song; // a Song face is still better than a face without the characters

    if (!song.isEmpty())
        QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    // Empty only when no candidate of either list is installed; with just Noto Sans CJK SC
    // present, both names map to it.
    if (!kai.isEmpty())
        QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"), kai);
}
