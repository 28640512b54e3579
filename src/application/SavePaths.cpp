#include "application/SavePaths.h"

#include <QDir>

QString FileNamePart(const QString& path)
{
    qsizetype i = path.size();
    while (i > 0) {
        const QChar c = path[i - 1];
        if (c == u'/') // this system's only separator: "\\" and ":" may be part of a name
            break;
        --i;
    }
    return path.sliced(i);
}

TSaveTarget SaveTargetFor(const QString& chosenPath)
{
    // Split at the platform's own separators only: on this system a "\" or ":" may be
    // part of a folder's name.
    const QString path = QDir::fromNativeSeparators(chosenPath);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString name = path.sliced(slash + 1);

    const qsizetype dot = name.indexOf(u'.');
    const bool hasExtension = dot >= 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    QString saveFolder = folder + stem;
    if (!saveFolder.endsWith(u'/'))
        saveFolder += u'/';

    TSaveTarget target;
    target.Stem = stem;
    target.Folder = QDir::toNativeSeparators(saveFolder);
    target.FileName = QDir::toNativeSeparators(saveFolder + name +
                                               (hasExtension ? QString() : QStringLiteral(".xml")));
    return target;
}
