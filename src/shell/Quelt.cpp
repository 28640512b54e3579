// Program entry: one main window, one message loop.
#include "Fonts.h"
#include "UnitMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installChineseFontSubstitutions();

    TfrmQuelt frmQuelt;
    frmQuelt.show();
    return app.exec();
}
