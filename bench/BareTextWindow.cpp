// A second floor for start-up and memory: the bare window with one line of Chinese text in
// each of the two faces the form uses ("宋体" for the sheet, "楷体_GB2312" for the title),
// set up as the program sets them up. It shows what drawing Chinese text costs at all:
// fontconfig, two CJK faces and their glyphs.
#include "fonts/Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    QWidget window;
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(12);
    window.setFont(song);
    window.setWindowTitle(QStringLiteral("Bare text"));
    window.move(178, 237);
    window.resize(1001, 685);
    QLabel title(QStringLiteral("课题申报信息"), &window);
    QFont kai(QStringLiteral("楷体_GB2312"));
    kai.setPixelSize(21);
    kai.setBold(true);
    title.setFont(kai);
    title.setGeometry(397, 48, 138, 21);
    QLabel line(
        QStringLiteral("课题名称、申报单位、法定代表人、课题负责人、项目研究内容、提交成果"),
        &window);
    line.setGeometry(20, 100, 600, 12);
    window.show();
    return app.exec();
}
