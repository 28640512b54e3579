#include "AttachValue.h"

#include "SavePaths.h"
#include "TextRules.h"

#include <QDir>
#include <QFileInfo>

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

TAttachPlan PlanAttachments(const QString& firstRowText, const QStringList& attachList)
{
    TAttachPlan plan;
    plan.Value = firstRowText;
    if (!attachList.isEmpty() && !attachList.first().isEmpty())
        plan.Copies << attachList.first();
    for (qsizetype k = 1; k < attachList.size(); ++k) {
        // Every further file travels, even under an empty first row: its row reads it back.
        if (attachList[k].isEmpty())
            continue;
        plan.Copies << attachList[k];
        plan.Value += u';' + AttachCopyName(attachList[k]);
    }
    return plan;
}

QString AttachCopyName(const QString& path)
{
    // The value separates names with ";", and the folder may travel to a system where "\\"
    // and ":" cannot stand in a name: their full-width forms take their place.
    QString name = TrimText(
        FileNamePart(path).replace(u';', u'；').replace(u'\\', u'＼').replace(u':', u'：'));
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
