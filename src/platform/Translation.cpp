/*
 * Loads Qt's Chinese texts into one static translator and installs it on the application.
 */
#include "platform/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtChineseTranslation()
{
    // Lives as long as the program; installed once.
    static QTranslator translator;
    // A failed load leaves the translator empty, so a later call tries again.
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
