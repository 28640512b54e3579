// The floor for start-up and memory: a bare Qt window of the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.move(178, 237);
    window.resize(1001, 685);
    window.show();
    return app.exec();
}
