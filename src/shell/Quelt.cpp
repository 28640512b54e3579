// Program entry: one main window, one message loop.
#include "Fonts.h"
#include "UnitMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    // Qt's own dialogs (the print preview, file dialogs) speak Chinese, as the program does.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    TfrmQuelt frmQuelt;
    frmQuelt.show();
    return app.exec();
}
