// Program entry: the command line, then one main window and one message loop.
#include "app/SessionEnd.h"
#include "application/ProgramFiles.h"
#include "check/ApplicantCheck.h"
#include "fonts/Fonts.h"
#include "mainform/SaveCheck.h"
#include "mainform/UnitMain.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

namespace {

const char kName[] = "quelt";
const char kDesktopFile[] = "org.quelt.Quelt";
constexpr int kUsageError = 64; // EX_USAGE

// Called on the help path and on the window path, each time after an application object exists, so
// both runs carry the same name and version.
void setNames()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kName));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELT_VERSION));
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

QString helpText()
{
    // The places as this run would use them.
    const TProgramFiles files = TfrmQuelt::ProgramFiles();
    return QStringLiteral(
               "用法：quelt [选项] [文件]\n"
               "填写课题申报信息，保存为 XML 文件（附件复制在同一文件夹中），并可再次加载修改。\n"
               "\n"
               "参数：\n"
               "  文件           打开这个课题申报文件，如同“加载”，并将其加入已保存文件列表\n"
               "                 （在文件管理器中双击申报文件时即如此打开）\n"
               "\n"
               "选项：\n"
               "  -h, --help     显示本帮助并退出\n"
               "  -v, --version  显示版本并退出\n"
               "  以及 Qt 的通用选项，例如 -platform、-style。\n"
               "\n"
               "本次运行所用的文件（%1）：\n"
               "  模板            %2\n"
               "  已保存文件列表  %3\n"
               "  建议保存位置    %4\n"
               "  恢复副本        %5\n")
        .arg(files.Portable ? QStringLiteral("便携方式，均在程序所在文件夹")
                            : QStringLiteral("安装方式，列表与申报文件在用户自己的文件夹"),
             files.TemplateFile, files.SavedListFile, files.SaveFolder, files.RecoveryFolder);
}

// The options QGuiApplication and QApplication take for themselves, known here only so
// that they pass; Qt removes them from the arguments once the application exists.
void addQtOptions(QCommandLineParser& parser)
{
    const char* const withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
        "style",       "stylesheet",         "name",          "title",   "visual",
        "ncols",       "qmljsdebugger"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

struct CommandLine
{
    int exitCode = -1; // answered without a window: the code to end with; -1: go on
    QString file;      // the application file to open, if any
    QString recover;   // the recovery copy this window was started to recover, if any
};

// Reads the arguments before any window (or display) is needed.
CommandLine readCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's own options are written with one dash: "-platform" is one option, not eight.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // Given by the program itself to a new window for a further copy recovered at start-up.
    QCommandLineOption recover(QStringLiteral("recover"), QString(), QStringLiteral("副本"));
    recover.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(recover);
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("文件"), QString(), QStringLiteral("[文件]"));

    CommandLine line;
    const auto wrong = [&line](const QString& argument) {
        print(stderr, QStringLiteral("quelt：无法识别的参数 “%1”。请使用 quelt --help 查看用法。\n")
                          .arg(argument));
        line.exitCode = kUsageError;
        return line;
    };
    if (!parser.parse(arguments)) {
        // The argument as written names what is wrong: an unknown option, or one that
        // lacks its value.
        const QStringList unknown = parser.unknownOptionNames();
        for (const QString& argument : arguments.mid(1)) {
            const QString name =
                argument.section(u'=', 0, 0).remove(QRegularExpression(QStringLiteral("^--?")));
            if (argument.startsWith(u'-') && (unknown.isEmpty() || unknown.contains(name)))
                return wrong(argument);
        }
        return wrong(parser.errorText());
    }
    if (parser.isSet(help)) {
        QCoreApplication core(argc, argv);
        setNames();
        print(stdout, helpText());
        line.exitCode = 0;
        return line;
    }
    if (parser.isSet(version)) {
        print(stdout,
              QStringLiteral("%1 %2\n").arg(QLatin1String(kName), QStringLiteral(QUELT_VERSION)));
        line.exitCode = 0;
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return wrong(files.at(1));
    line.file = files.value(0);
    line.recover = parser.value(recover);
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    const CommandLine line = readCommandLine(argc, argv);
    if (line.exitCode >= 0)
        return line.exitCode;

    QApplication app(argc, argv);
    setNames();
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFile));
    QIcon icon;
    for (const char* size : {"16x16", "32x32", "48x48"})
        icon.addFile(
            QStringLiteral(":/icons/%1/apps/org.quelt.Quelt.png").arg(QLatin1String(size)));
    QGuiApplication::setWindowIcon(icon);
    installChineseFontSubstitutions();
    installQtChineseTranslation();

    const QString templateFile = TfrmQuelt::ProgramFiles().TemplateFile;
    SetSaveCheck(
        [templateFile](const QString& file) { return ApplicantFindings(file, templateFile); });
    TfrmQuelt frmQuelt;
    // The session ends, or the process is told to end: the form's copy is written first.
    OnTerminationSignals([&frmQuelt] { frmQuelt.WriteRecoveryCopyNow(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frmQuelt,
                     [&frmQuelt](QSessionManager&) { frmQuelt.WriteRecoveryCopyNow(); });
    // Before anything else: the copies that instances which died left (or the one handed to
    // this window); a further copy recovered opens in a window of its own, this program.
    frmQuelt.SetNewWindowProgram(QCoreApplication::applicationFilePath());
    frmQuelt.StartRecovery(TfrmQuelt::ProgramFiles().RecoveryFolder, {}, line.recover);
    frmQuelt.show();
    // Once the window is up, so that what the load has to say stands over it.
    if (!line.file.isEmpty())
        QTimer::singleShot(0, &frmQuelt, [&frmQuelt, &line] { frmQuelt.OpenFile(line.file); });
    return app.exec();
}
