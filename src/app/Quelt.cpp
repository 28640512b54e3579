// Program entry: one main window, one message loop.
#include "ApplicantCheck.h"
#include "app/SessionEnd.h"
#include "application/ProgramFiles.h"
#include "fonts/Fonts.h"
#include "mainform/SaveCheck.h"
#include "mainform/UnitMain.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <cstring>

namespace {

const char kName[] = "quelt";
const char kDesktopFile[] = "org.quelt.Quelt";

void setNames()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kName));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELT_VERSION));
}

void printHelp()
{
    // The places as this run would use them.
    const TProgramFiles files = TfrmQuelt::ProgramFiles();
    const QString text =
        QStringLiteral(
            "用法：quelt [选项]\n"
            "填写课题申报信息，保存为 XML 文件（附件复制在同一文件夹中），并可再次加载修改。\n"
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
    std::fputs(text.toUtf8().constData(), stdout);
}

// --help and --version are answered without a window (or a display); -1: go on.
int answerCommandLine(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help")) {
            QCoreApplication core(argc, argv);
            setNames();
            printHelp();
            return 0;
        }
        if (!std::strcmp(arg, "-v") || !std::strcmp(arg, "--version")) {
            std::printf("%s %s\n", kName, QUELT_VERSION);
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const int done = answerCommandLine(argc, argv); done >= 0)
        return done;

    QApplication app(argc, argv);
    setNames();
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFile));
    QIcon icon;
    for (const char* size : {"16x16", "32x32", "48x48"})
        icon.addFile(
            QStringLiteral(":/icons/%1/apps/org.quelt.Quelt.png").arg(QLatin1String(size)));
    QGuiApplication::setWindowIcon(icon);
    // Whatever remains after Qt took its own options is not ours.
    if (const QStringList rest = QCoreApplication::arguments().mid(1); !rest.isEmpty()) {
        const QString text =
            QStringLiteral("quelt：无法识别的参数 “%1”。请使用 quelt --help 查看用法。\n")
                .arg(rest.first());
        std::fputs(text.toUtf8().constData(), stderr);
        return 64;
    }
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
    // Before anything else: the copies that instances which died left.
    frmQuelt.StartRecovery(TfrmQuelt::ProgramFiles().RecoveryFolder);
    frmQuelt.show();
    return app.exec();
}
