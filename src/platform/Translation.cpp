#include "platform/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Texts Qt shows that its Chinese translation lacks: Qt 6 moved them to a context the
// translation does not have yet.
class MissingQtTexts final : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0 &&
            qstrcmp(sourceText, "Folder") == 0)
            return QStringLiteral("文件夹");
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool installQtChineseTranslation()
{
    // Live as long as the program; installed once.
    static QTranslator translator;
    static MissingQtTexts missing;
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator) &&
           QCoreApplication::installTranslator(&missing);
}
