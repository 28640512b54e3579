// The office window in a real window: on a private Xvfb framed by openbox, in this process
// (so the table is read through its model), and the installed program started as a user
// starts it, its window found on the X server by its title.
#include "FormStandIn.h"
#include "OfficeWindow.h"
#include "ResultsModel.h"

#include "ScriptedDialogs.h"
#include "WindowManager.h"
#include "XServer.h"
#include "fonts/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Xlib last: its macros clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XWindows.h"

namespace {

const QString kReceived = QStringLiteral(QUELT_TEST_DATA "/check/received");
const QString kTemplate = QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml");
XServer* server = nullptr;

// Waits until the X server shows a window of that title; gives it, or 0.
Window waitForTitle(const QString& title, const std::function<bool()>& alive = {})
{
    Display* display = XOpenDisplay(server->display().toLocal8Bit().constData());
    if (!display)
        return 0;
    Window window = 0;
    QElapsedTimer timer;
    timer.start();
    while (!window && timer.elapsed() < 30000 && (!alive || alive())) {
        QCoreApplication::processEvents();
        window = FindViewableWindow(display, DefaultRootWindow(display), title);
        if (!window)
            QThread::msleep(20);
    }
    XCloseDisplay(display);
    return window;
}

class OfficeRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TOfficeWindow>(kTemplate);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void waitChecked()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsChecking(); }, 60000));
    }

    QStringList column(const QString& head) const
    {
        QStringList cells;
        const int c = window->Model()->ColumnOf(head);
        for (int r = 0; r < window->Filter()->rowCount(); ++r)
            cells << window->Filter()->index(r, c).data().toString();
        return cells;
    }

    void clickHeader(const QString& head)
    {
        QHeaderView* header = window->Table()->horizontalHeader();
        const int c = window->Model()->ColumnOf(head);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 8, header->height() / 2));
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TOfficeWindow> window;
};

TEST_F(OfficeRealWindow, OpensAFolderSortsFiltersOpensAndExports)
{
    // Framed by openbox, wholly on a laptop's screen.
    ASSERT_NE(waitForTitle(QStringLiteral("课题申报收件检查")), 0u);
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(frame))
        << frame.width() << "x" << frame.height();

    dialogs.folders.push_back(kReceived);
    window->Action(QStringLiteral("打开文件夹"))->trigger();
    waitChecked();
    EXPECT_NE(waitForTitle(QStringLiteral("课题申报收件检查 - received")), 0u);
    ASSERT_EQ(window->Filter()->rowCount(), 27);

    // 文件 ascending: Chinese names in pinyin order, Latin ones after them.
    clickHeader(QStringLiteral("文件"));
    const QStringList files = column(QStringLiteral("文件"));
    // Names that begin with a number first, by its value.
    EXPECT_EQ(files.mid(0, 4),
              (QStringList{QStringLiteral("14 没有申报"), QStringLiteral("15 空压缩包.zip"),
                           QStringLiteral("16 格式.arj"), QStringLiteral("超长（东南大学）.xml")}))
        << files.join(u' ').toStdString();
    EXPECT_LT(files.indexOf(QStringLiteral("李四（南京大学）.xml")),
              files.indexOf(QStringLiteral("张三（江苏省环境科学研究院）.xml")));
    EXPECT_EQ(files.last(), QStringLiteral("pom.xml"));
    // 问题数 descending.
    clickHeader(QStringLiteral("问题数"));
    clickHeader(QStringLiteral("问题数"));
    EXPECT_EQ(column(QStringLiteral("问题数")).first(), QStringLiteral("4"));
    EXPECT_EQ(column(QStringLiteral("问题数")).last(), QString());

    window->ResultBox()->setCurrentText(QStringLiteral("有问题"));
    EXPECT_EQ(window->Filter()->rowCount(), 11);
    for (const QString& result : column(QStringLiteral("结果")))
        EXPECT_EQ(result, QStringLiteral("有问题"));
    QTest::keyClicks(window->SearchBox(), QStringLiteral("xml"));
    EXPECT_EQ(window->Filter()->rowCount(), 11);
    window->SearchBox()->clear();
    window->ResultBox()->setCurrentText(QStringLiteral("全部"));

    // The form is started with the file double-clicked.
    QTemporaryDir out;
    qputenv("QUELT_OFFICE_FORM_PROGRAM", QFile::encodeName(WriteFormStandIn(out.path())));
    const int row = int(
        column(QStringLiteral("文件")).indexOf(QStringLiteral("张三（江苏省环境科学研究院）.xml")));
    ASSERT_GE(row, 0);
    const QModelIndex index = window->Filter()->index(row, 2);
    window->Table()->scrollTo(index);
    const QPoint centre = window->Table()->visualRect(index).center();
    QTest::mouseClick(window->Table()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(window->Table()->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(out.filePath(QStringLiteral("args"))).size() > 0; }, 10000));
    QFile args(out.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(),
              QDir::cleanPath(kReceived + QStringLiteral("/01 合格/张三（江苏省环境科学研究院）/"
                                                         "张三（江苏省环境科学研究院）.xml")));
    qunsetenv("QUELT_OFFICE_FORM_PROGRAM");

    // The table exported as shown: the 23 applications (and the entries skipped with a
    // reason, in the folder "received"), head first.
    dialogs.saveFiles.push_back(out.filePath(QStringLiteral("表.csv")));
    window->Action(QStringLiteral("导出表格"))->trigger();
    QFile csv(out.filePath(QStringLiteral("表.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" +
                                 QStringLiteral("文件夹,文件,结果,问题数,问题,").toUtf8()));
    const QString text = QString::fromUtf8(bytes);
    EXPECT_EQ(text.count(QStringLiteral("\r\nreceived/")), 23);
    EXPECT_EQ(text.count(QStringLiteral("\r\nreceived,")), 3);
}

TEST_F(OfficeRealWindow, OpensAnArchive)
{
    dialogs.openFiles.push_back(kReceived + QStringLiteral("/13 压缩包/赵六（苏州科技大学）.zip"));
    window->Action(QStringLiteral("打开压缩包"))->trigger();
    waitChecked();
    EXPECT_NE(waitForTitle(QStringLiteral("课题申报收件检查 - 赵六（苏州科技大学）.zip")), 0u);
    ASSERT_EQ(window->Filter()->rowCount(), 1);
    EXPECT_EQ(column(QStringLiteral("结果")), QStringList{QStringLiteral("通过")});
    EXPECT_EQ(column(QStringLiteral("课题负责人")), QStringList{QStringLiteral("赵六")});
}

// The built program, given a folder on its command line, shows it in its title.
TEST(OfficeProgram, StartsWithTheBatchItWasGiven)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server->display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUELT_OFFICE), {kReceived});
    ASSERT_TRUE(program.waitForStarted());
    const Window window = waitForTitle(QStringLiteral("课题申报收件检查 - received"),
                                       [&] { return program.state() == QProcess::Running; });
    EXPECT_NE(window, 0u);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // CTest asking for the cases: no display needed
    // The user's configuration in a folder of the run: the recent list is not the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    XServer x(QSize(1366, 768));
    if (!x.running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    server = &x;
    WindowManager openbox(x.display());
    if (!openbox.running()) {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    installChineseFontSubstitutions();
    UnexpectedDialogReporter() = [](const std::string& what) { ADD_FAILURE() << what; };
    return RUN_ALL_TESTS();
}
