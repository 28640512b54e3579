// The program's command line: --help and --version answer without a window or a display;
// Qt's own options pass; anything else but one file to open is refused, also without a display.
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
        EXPECT_TRUE(help.out.startsWith(u"用法：quelt [选项] [文件]\n"_s))
            << help.out.toStdString();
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

TEST(CommandLine, WrongArgumentsAreRefusedInChineseWithOneMessage)
{
    struct Case
    {
        QStringList arguments;
        QString named; // the argument the message names
    };
    const Case cases[] = {
        {{u"--bogus"_s}, u"--bogus"_s},
        {{u"-x"_s}, u"-x"_s},
        {{u"--bogus=1"_s}, u"--bogus=1"_s},
        // One file at a time: the second is what is wrong.
        {{u"一.xml"_s, u"二.xml"_s}, u"二.xml"_s},
        // Qt's option without its value.
        {{u"-style"_s}, u"-style"_s},
        // Qt's own options with their values pass; what follows is still read.
        {{u"-platform"_s, u"xcb"_s, u"--nope"_s}, u"--nope"_s},
        // The program's own option for a new window, without the copy it names.
        {{u"--recover"_s}, u"--recover"_s},
    };
    for (const Case& c : cases) {
        const Outcome run = quelt(c.arguments);
        EXPECT_EQ(run.exitCode, 64) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err,
                  u"quelt：无法识别的参数 “"_s + c.named + u"”。请使用 quelt --help 查看用法。\n"_s)
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(CommandLine, HelpSaysAFileCanBeOpenedAndQtOptionsPass)
{
    const Outcome help = quelt({u"-platform"_s, u"offscreen"_s, u"--help"_s});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(u"打开这个课题申报文件"_s)) << help.out.toStdString();
}

} // namespace
