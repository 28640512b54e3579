/*
 * Locates the program's template file and reads from it the length limits of the form's fields,
 * stored under the keys of the field table.
 */
#include "check/Template.h"

#include "application/FieldTable.h"
#include "document/UnitXML.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString FindTemplate()
{
    const QDir beside(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {beside.filePath(QStringLiteral("Quelt.xml")),
                                     beside.filePath(QStringLiteral("../share/quelt/Quelt.xml"))}) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return {};
}

bool LoadLimits(const QString& path, TLimits* limits, QString* error)
{
    TOperateXML document;
    // A failed load returns before the clear below, so limits keeps what the caller had in it.
    if (!document.LoadFromFile(path)) {
        *error = document.ErrorText();
        return false;
    }
    limits->clear();
    bool anyKey = false;
    for (const TField& field : Fields()) {
        const QString key = field.key();
        if (!document.HasKey(key))
            continue;
        // Set before the Limited test, so a template whose only known keys are unlimited still
        // succeeds, with limits empty.
        anyKey = true;
        // Only the limits the form puts on its controls: what an applicant could not exceed.
        if (!field.Limited)
            continue;
        if (const qint32 limit = document.GetMaxLength(key); limit > 0)
            limits->insert(key, limit);
    }
    if (!anyKey) {
        *error = QStringLiteral("其中没有申报表的字段");
        return false;
    }
    return true;
}
