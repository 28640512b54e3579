// quelt-office: the programme office's window over the check of received applications.
#include "OfficeWindow.h"
#include "check/Template.h"

#include "fonts/Fonts.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>

int main(int argc, char** argv)
{
    // Comes before everything else, so even the help and version options need a working display
    // platform.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelt-office"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quelt.QueltOffice"));
    // Translation and fonts are set up before the window exists, so its widgets are built with
    // them in place.
    installQtChineseTranslation();
    installChineseFontSubstitutions();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quelt.Quelt")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "课题申报收件检查：检查收到的申报（文件夹和压缩包），列表查看、打开、打印和导出。"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助并退出"));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本并退出"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("路径"),
                                 QStringLiteral("启动后就检查的文件夹或压缩包（可以有多个）"),
                                 QStringLiteral("[路径…]"));
    // Ends the program with a message on an unknown option. Help and version were added as plain
    // options, so they are left to the tests below; given both, help wins.
    parser.process(application);
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quelt-office %s\n", QUELT_VERSION);
        return 0;
    }

    // Declared after the application, so it is destroyed first, as Qt requires of widgets.
    TOfficeWindow window(FindTemplate());
    window.show();
    // The check runs off this thread, so the event loop can start at once; without paths the
    // window opens with no batch.
    if (!parser.positionalArguments().isEmpty())
        window.OpenPaths(parser.positionalArguments());
    return application.exec();
}
