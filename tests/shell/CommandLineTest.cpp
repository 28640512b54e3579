// The program's command line: --help and --version answer without a window or a display;
// anything else that is not Qt's own is refused.
#include "QtPrinters.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The real binary, with no display at all: a window would make it fail.
Outcome quelt(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUELT_BINARY), arguments);
    Outcome run;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "quelt did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutAWindow)
{
    for (const QString& option : {u"--help"_s, u"-h"_s}) {
        const Outcome help = quelt({option});
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(u"用法：quelt [选项]\n"_s)) << help.out.toStdString();
        // Where this run's files are: beside the build's executable, portable.
        EXPECT_TRUE(help.out.contains(QStringLiteral(QUELT_BUILD_DIR "/Quelt.xml")))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(u"便携方式"_s));
    }
    for (const QString& option : {u"--version"_s, u"-v"_s}) {
        const Outcome version = quelt({option});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, QStringLiteral("quelt " QUELT_VERSION "\n"));
    }
}

TEST(CommandLine, UnknownArgumentIsRefusedInChinese)
{
    for (const QString& argument : {u"--bogus"_s, u"申报.xml"_s}) {
        // A display is needed to get this far; offscreen stands for one.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUELT_BINARY), {argument});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 64);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(u"无法识别的参数 “"_s + argument + u"”"_s)) << err.toStdString();
    }
}

} // namespace
