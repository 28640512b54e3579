#include "application/AttachValue.h"

#include "application/SavePaths.h"
#include "base/TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

void SplitText(const QString& separator, const QString& text, QStringList& list)
{
    list.clear();
    QStringView rest(text);
    if (!separator.isEmpty()) {
        qsizetype at;
        while ((at = rest.indexOf(separator)) >= 0) {
            list << TrimText(rest.first(at));
            rest = rest.sliced(at + separator.size());
        }
    }
    list << TrimText(rest);
}

TAttachPlan PlanAttachments(const QStringList& rowTexts, const QStringList& attachList)
{
    TAttachPlan plan;
    plan.Value = rowTexts.value(0);
    const auto showsName = [&rowTexts](qsizetype row) {
        return !TrimText(rowTexts.value(row)).isEmpty();
    };
    if (showsName(0) && !attachList.value(0).isEmpty())
        plan.Copies << TAttachCopy{0, attachList[0], AttachCopyName(attachList[0])};
    const qsizetype rows = qMax(rowTexts.size(), attachList.size());
    for (qsizetype k = 1; k < rows; ++k) {
        if (!showsName(k))
            continue;
        const QString source = attachList.value(k);
        if (source.isEmpty()) {
            plan.Unsaved << k;
            continue;
        }
        plan.Copies << TAttachCopy{k, source, AttachCopyName(source)};
        plan.Value += u';' + plan.Copies.last().Name;
    }
    return plan;
}

QList<QList<qsizetype>> FindNameClashes(const QString& applicationName,
                                        const QList<TAttachCopy>& copies)
{
    QHash<QString, qsizetype> groupOf; // folded name -> index in groups
    QList<QList<qsizetype>> groups;
    const auto add = [&](const QString& name, qsizetype index) {
        const QString folded = name.toCaseFolded();
        const auto found = groupOf.constFind(folded);
        if (found == groupOf.cend()) {
            groupOf.insert(folded, groups.size());
            groups.append(QList<qsizetype>{index});
        } else {
            groups[*found].append(index);
        }
    };
    add(applicationName, -1);
    for (qsizetype i = 0; i < copies.size(); ++i)
        add(copies[i].Name, i);
    QList<QList<qsizetype>> clashes;
    for (const QList<qsizetype>& group : std::as_const(groups))
        if (group.size() > 1)
            clashes << group;
    return clashes;
}

QString AttachCopyName(const QString& path)
{
    // The value separates names with ";", and the folder may travel to a system where "\\"
    // and ":" cannot stand in a name: their full-width forms take their place.
    QString name = TrimText(
        FileNamePart(path).replace(u';', u'；').replace(u'\\', u'＼').replace(u':', u'：'));
    // A file name may hold control characters that no XML 1.0 document can: each takes
    // its picture (U+2401 for U+0001, ...), so the value stays well-formed and names the copy.
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0xFFFE || u == 0xFFFF)
            c = QChar(u'\uFFFD');
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

bool IsSafeAttachName(const QString& name)
{
    // A crafted value must not lead a later save outside the application's folder.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(u':');
}

QString AttachSourcePath(const QString& applicationFile, const QString& name)
{
    if (!IsSafeAttachName(name))
        return QString();
    const QString folder = QFileInfo(applicationFile).absolutePath();
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}
