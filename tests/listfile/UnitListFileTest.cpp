/*
 * Tests the file chooser at two levels: through SelectListFile, which reads a list file and
 * returns the chosen path, and directly on a TfrmListFile window. For the first, a handler is
 * queued in ScriptedDialogs before the call; it gets the dialog, works it with clicks and returns
 * its result code. The path variable goes in naming the list and comes out naming the chosen file,
 * or unchanged when nothing was chosen. The direct tests check layout, focus, selection and keys
 * on a window they show themselves.
 */
#include "listfile/UnitListFile.h"

#include "ScriptedDialogs.h"
#include "base/Errors.h"
#include "platform/Buttons.h"
#include "platform/Shape.h"
#include "platform/Views.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test its own folder and its own queue of dialog answers. What a handler sees is
// copied into the shown... members, so that a test can compare it after SelectListFile has
// returned.
class SelectListFileTest : public ::testing::Test
{
protected:
    // Writes the bytes exactly as given: without the Text flag no line ending is translated, which
    // the tests of mixed endings rely on. The file is flushed and closed when f goes out of scope,
    // so the list is complete before a chooser reads it.
    QString listWith(const QByteArray& bytes)
    {
        const QString path = QDir(dir.path()).filePath("SavePath.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    // Queues a chooser answer that records the rows shown, optionally selects one row by
    // clicking it, then presses the given button.
    void answer(int row, const QString& buttonName)
    {
        // Row and button name are captured by value because the handler runs long after answer()
        // has returned.
        dialogs.dialogs.push_back([this, row, buttonName](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            shownRows.clear();
            for (int i = 0; i < chooser.lvwList->topLevelItemCount(); ++i)
                shownRows << chooser.lvwList->topLevelItem(i)->text(0);
            shownComment = chooser.hedSubjectInfo->Comment();
            chooser.show();
            shownEmptyNote = chooser.lvwList->topLevelItemCount() == 0;
            // A negative row clicks nothing and leaves the selection as the chooser opened with
            // it.
            if (row >= 0) {
                QTreeWidgetItem* item = chooser.lvwList->topLevelItem(row);
                const QRect r = chooser.lvwList->visualItemRect(item);
                QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {}, r.center());
            }
            auto* button = chooser.findChild<TXpButton*>(buttonName);
            QTest::mouseClick(button, Qt::LeftButton);
            // The result is whatever the click brought about; a button that closed nothing leaves
            // it at 0.
            return chooser.result();
        });
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QStringList shownRows;
    QStringList shownComment;
    // Starts as true so that expecting false also proves that the handler ran.
    bool shownEmptyNote = true;
};

// Nothing saved yet on this computer, whether the list is empty or not there at all: the
// chooser opens empty, says so, and a received application opens through "其他文件…".
TEST_F(SelectListFileTest, EmptyOrMissingListStillOffersOtherFiles)
{
    // This file is never created: SelectListFile hands back the path from the file dialog without
    // the file having to exist.
    const QString received = QDir(dir.path()).filePath("received.xml");
    // The empty case comes first and creates the list, which the missing case then removes.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        const QString list = QDir(dir.path()).filePath("SavePath.txt");
        if (missing)
            QFile::remove(list);
        else
            listWith("");
        // This answers the file dialog that the click on btnOther opens from within the handler
        // below.
        dialogs.openFiles.push_back(received);
        dialogs.dialogs.push_back([this](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            shownComment = chooser.hedSubjectInfo->Comment();
            EXPECT_EQ(chooser.lvwList->topLevelItemCount(), 0);
            chooser.show();
            EXPECT_EQ(chooser.lvwList->EmptyText(),
                      QStringLiteral("没有需要选择的文件！\n可点“其他文件…”打开申报文件。"));
            EXPECT_FALSE(chooser.btnOK->isEnabled());
            QTest::mouseClick(chooser.btnOther, Qt::LeftButton);
            return chooser.result();
        });
        QString path = list;
        // A marker value, to show that the bytes are left alone when the choice did not come from
        // the list.
        QByteArray line = "untouched";
        EXPECT_TRUE(SelectListFile("comment", path, &line));
        EXPECT_EQ(path, received);
        EXPECT_EQ(line, QByteArray("untouched")); // no line of the list was chosen
        EXPECT_TRUE(dialogs.messages.empty());
        // An empty queue proves that the chooser was really opened.
        EXPECT_TRUE(dialogs.dialogs.empty());
        EXPECT_EQ(shownComment, QStringList{QStringLiteral("comment")});
        EXPECT_EQ(QFileInfo::exists(list), !missing); // reading never makes one
    }
}

// The file has bytes in it but no line with text, so it must behave like an empty list.
TEST_F(SelectListFileTest, OnlyLineEndsOpensEmptyChooser)
{
    const QString list = listWith("\r\n\r\n");
    dialogs.dialogs.push_back([this](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmListFile&>(d);
        EXPECT_EQ(chooser.lvwList->topLevelItemCount(), 0);
        // Nothing to choose: OK stays disabled and clicking it ends nothing.
        chooser.show();
        EXPECT_FALSE(chooser.btnOK->isEnabled());
        QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
        EXPECT_TRUE(chooser.isVisible());
        // The handler has to end the dialog through Cancel, since the click on the disabled OK
        // left it open.
        QTest::mouseClick(chooser.btnCancel, Qt::LeftButton);
        return chooser.result();
    });
    QString path = list;
    EXPECT_FALSE(SelectListFile("comment", path));
    EXPECT_EQ(path, list);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.dialogs.empty());
}

// The list mixes line endings: \r\n, \n and \r each end a line. The second line holds only blanks
// and the \n\r pair encloses an empty one, so both drop out and four rows remain. Row 1 is then
// the path with two spaces on either side, and it must come back with them, because spaces can be
// part of a file name.
TEST_F(SelectListFileTest, RowsShownAsReadAndChosenLineReturnedUntrimmed)
{
    listWith("/d/a/a.xml\r\n  \t\r\n  /d/b/b.xml  \n\r/d/a/a.xml\r/d/c/c.xml");
    answer(1, "btnOK");
    QString path = QDir(dir.path()).filePath("SavePath.txt");
    EXPECT_TRUE(SelectListFile(QStringLiteral("加载以前所保存的课题申报信息"), path));
    EXPECT_EQ(path, "  /d/b/b.xml  ");
    // Blank lines are left out; duplicates and the last line without an ending stay.
    EXPECT_EQ(shownRows, (QStringList{"/d/a/a.xml", "  /d/b/b.xml  ", "/d/a/a.xml", "/d/c/c.xml"}));
    EXPECT_EQ(shownComment, QStringList{QStringLiteral("加载以前所保存的课题申报信息")});
    EXPECT_FALSE(shownEmptyNote);
}

// Lines that decode alike (bytes that are no UTF-8 show as U+FFFD) are told apart by the
// bytes of the chosen one, which the load flow removes when the file no longer loads.
TEST_F(SelectListFileTest, ChosenLineComesBackAsItsBytes)
{
    // The bytes FE and FF never occur in UTF-8, so both rows read the same on screen. Only the
    // returned bytes can show that row 1 was taken and not row 0. They come without the line
    // ending.
    listWith("/d/\xfe.xml\r\n/d/\xff.xml\r\n");
    answer(1, "btnOK");
    QString path = QDir(dir.path()).filePath("SavePath.txt");
    QByteArray line;
    EXPECT_TRUE(SelectListFile("c", path, &line));
    EXPECT_EQ(line, QByteArray("/d/\xff.xml"));
    EXPECT_EQ(path, QStringLiteral("/d/\uFFFD.xml"));
    EXPECT_EQ(shownRows,
              (QStringList{QStringLiteral("/d/\uFFFD.xml"), QStringLiteral("/d/\uFFFD.xml")}));
}

// Row 1 ends at the end of the file; a reader that only took lines closed by an ending would lose
// it.
TEST_F(SelectListFileTest, LastLineWithoutEndingCanBeChosen)
{
    listWith("/d/a/a.xml\r\n/d/c/c.xml");
    answer(1, "btnOK");
    QString path = QDir(dir.path()).filePath("SavePath.txt");
    EXPECT_TRUE(SelectListFile("c", path));
    EXPECT_EQ(path, "/d/c/c.xml");
}

// A row is selected before Cancel is pressed, so this shows that a selection alone does not reach
// the caller's path.
TEST_F(SelectListFileTest, CancelLeavesPathUnchanged)
{
    const QString list = listWith("/d/a/a.xml\r\n");
    answer(0, "btnCancel");
    QString path = list;
    EXPECT_FALSE(SelectListFile("c", path));
    EXPECT_EQ(path, list);
}

// Closing the window must count as Cancel even with a row selected and OK enabled.
TEST_F(SelectListFileTest, CloseBoxLeavesPathUnchanged)
{
    const QString list = listWith("/d/a/a.xml\r\n");
    dialogs.dialogs.push_back([](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmListFile&>(d);
        chooser.show();
        chooser.lvwList->setCurrentItem(chooser.lvwList->topLevelItem(0));
        chooser.close();
        return chooser.result();
    });
    QString path = list;
    EXPECT_FALSE(SelectListFile("c", path));
    EXPECT_EQ(path, list);
}

// An application that is not in the list, chosen through "其他文件…".
TEST_F(SelectListFileTest, OtherFileIsChosenThroughAFileDialog)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("b"));
    // File names are encoded to the bytes the system uses, as the list holds bytes and not text.
    const QString list =
        listWith("/d/a/a.xml\r\n" + QFile::encodeName(dir.filePath("b/b.xml")) + "\r\n");
    const QString received = QDir(dir.path()).filePath(QStringLiteral("收到/收到.xml"));
    // Cancelled first: the chooser stays; then a file is chosen.
    dialogs.openFiles = {QString(), received};
    // The first click gets the empty answer of a cancelled file dialog, after which the chooser
    // must still be open with no result. The second click gets a path and ends it.
    dialogs.dialogs.push_back([this](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmListFile&>(d);
        chooser.show();
        QTest::mouseClick(chooser.btnOther, Qt::LeftButton);
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_EQ(chooser.result(), 0);
        QTest::mouseClick(chooser.btnOther, Qt::LeftButton);
        return chooser.result();
    });
    QString path = list;
    EXPECT_TRUE(SelectListFile("c", path));
    EXPECT_EQ(path, received);
    // Has to be fatal: the checks below index into the requests. Two entries mean that each click
    // asked once.
    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(dialogs.openRequests[0].filter, QStringLiteral("XML文件 (*.xml)"));
    // It starts where the last listed application's folder lies.
    EXPECT_EQ(dialogs.openRequests[0].directory, dir.path());
}

// Unlike a missing list, which counts as empty, one that exists but cannot be read is an error. No
// handler is queued, as the exception is expected in place of a dialog.
TEST_F(SelectListFileTest, UnreadableListThrowsNamingFile)
{
    const QString list = QDir(dir.path()).filePath("SavePath.txt");
    ASSERT_TRUE(QDir().mkpath(list)); // a folder where the list should be
    QString path = list;
    try {
        SelectListFile("c", path);
        FAIL() << "no error for a list that cannot be read";
    } catch (const EQueltError& e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(list))) << e.what();
    }
    // The caller's path must survive the exception as well as a cancel.
    EXPECT_EQ(path, list);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Pins the window's fixed geometry, captions and view settings. The parts are stacked: the header
// takes 0 to 56, the list 56 to 317, and the button strip 318 to 360, the full height. Changing
// one height means moving what lies below it.
TEST(TfrmListFile, LayoutAndSettings)
{
    TfrmListFile chooser;
    EXPECT_EQ(chooser.objectName(), "frmListFile");
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("文件加载"));
    EXPECT_EQ(chooser.size(), QSize(760, 360));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, so the fixed
    // positions below hold.
    EXPECT_EQ(chooser.minimumSize(), chooser.maximumSize());
    EXPECT_EQ(chooser.font().pixelSize(), 11);

    EXPECT_EQ(chooser.hedSubjectInfo->geometry(), QRect(0, 0, 760, 56));
    EXPECT_EQ(chooser.hedSubjectInfo->Title(), QStringLiteral("选择文件"));
    EXPECT_EQ(chooser.hedSubjectInfo->Glyph().size(), QSize(34, 32));

    TListView* list = chooser.lvwList;
    EXPECT_EQ(list->geometry(), QRect(0, 56, 760, 261));
    ASSERT_EQ(list->columnCount(), 4);
    // The path first, then what applicants know their application by.
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("文件名称"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("课题名称"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("课题负责人"));
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("保存时间"));
    EXPECT_EQ(list->columnWidth(0), 330);
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The selected row keeps its colour when focus moves on to a button, so the user still sees
    // what OK will open.
    EXPECT_EQ(list->palette().color(QPalette::Inactive, QPalette::Highlight),
              list->palette().color(QPalette::Active, QPalette::Highlight));

    EXPECT_EQ(chooser.Shape1->geometry(), QRect(0, 318, 760, 42));
    EXPECT_EQ(chooser.Shape1->PenColor(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(chooser.Shape1->BrushColor(), QColor(Qt::white));

    EXPECT_EQ(chooser.btnOK->text(), QStringLiteral("确定 &O"));
    EXPECT_EQ(chooser.btnOK->pos(), QPoint(608, 326));
    EXPECT_EQ(chooser.btnCancel->text(), QStringLiteral("取消 &C"));
    EXPECT_EQ(chooser.btnCancel->pos(), QPoint(680, 326));
    EXPECT_EQ(chooser.btnOther->text(), QStringLiteral("其他文件…"));
    EXPECT_EQ(chooser.btnOther->pos(), QPoint(8, 326));
    EXPECT_TRUE(chooser.btnOther->isEnabled());
    // Its whole caption shows, clear of the other two.
    EXPECT_GE(chooser.btnOther->width(), chooser.btnOther->sizeHint().width());
    // QRect::right() is the last pixel inside the button, so being less than the x of OK means no
    // overlap.
    EXPECT_LT(chooser.btnOther->geometry().right(), chooser.btnOK->x());
}

// The chooser is given no parent, so it has to find the main window by itself; that is why the
// main window must be active before the chooser is made.
TEST(TfrmListFile, CentredOverMainWindow)
{
    QWidget main;
    main.setGeometry(120, 90, 800, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    TfrmListFile chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    const QPoint offset = chooser.frameGeometry().center() - main.frameGeometry().center();
    // Allows for rounding, as centres are whole pixels: an offset of (1, 1) has length 2 and
    // passes, (2, 1) does not.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

// Drives a chooser directly, shown without a modal loop, so tests can send events and look at its
// state in between. It has two rows and nothing selected.
class ChooserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chooser.AddFile("/d/a/a.xml");
        chooser.AddFile("/d/b/b.xml");
        chooser.show();
        chooser.activateWindow();
        // Focus changes and shortcuts work only in an active window. A fatal failure here makes
        // googletest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    }
    TfrmListFile chooser;
};

TEST_F(ChooserWindowTest, TabOrderOkCancelListOther)
{
    EXPECT_EQ(chooser.SelectedItem(), nullptr);
    chooser.lvwList->setFocus();
    // Selecting a row enables OK; a disabled button cannot take focus and would drop out of the
    // tab order.
    QTest::keyClick(chooser.lvwList, Qt::Key_Down);
    ASSERT_NE(chooser.SelectedItem(), nullptr);
    ASSERT_TRUE(chooser.btnOK->isEnabled());

    chooser.btnOK->setFocus();
    // Each Tab goes to the widget that has focus at that moment, so the test follows the real
    // chain, through to its return to OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chooser.btnCancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chooser.lvwList);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chooser.btnOther);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chooser.btnOK);
}

TEST_F(ChooserWindowTest, OkFollowsSelection)
{
    EXPECT_FALSE(chooser.btnOK->isEnabled());
    chooser.lvwList->setCurrentItem(chooser.lvwList->topLevelItem(1));
    EXPECT_TRUE(chooser.btnOK->isEnabled());
    // This empties the selection but leaves the current item in place, so OK has to go by the
    // selection and not by the current row.
    chooser.lvwList->clearSelection();
    EXPECT_FALSE(chooser.btnOK->isEnabled());
}

TEST_F(ChooserWindowTest, DoubleClickDoesNothing)
{
    QTreeWidgetItem* item = chooser.lvwList->topLevelItem(0);
    const QPoint at = chooser.lvwList->visualItemRect(item).center();
    // Only the double-click event is sent, with no click before it. Qt's item view treats that as
    // a first press on the row, so the dialog stays open with result 0.
    QTest::mouseDClick(chooser.lvwList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), 0);
    // No editor opened on the row.
    EXPECT_EQ(chooser.lvwList->findChildren<QLineEdit*>(), QList<QLineEdit*>());
    EXPECT_EQ(item->text(0), "/d/a/a.xml");
}

TEST_F(ChooserWindowTest, AcceleratorsEndTheDialog)
{
    // OK must be enabled first, since the shortcut of a disabled button does nothing.
    chooser.lvwList->setCurrentItem(chooser.lvwList->topLevelItem(0));
    chooser.lvwList->setFocus();
    // A mnemonic clicks its button a moment later, as a visible press.
    QTest::keyClick(chooser.lvwList, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.result() == TfrmListFile::mrOk; }));

    chooser.show();
    // The first shortcut closed the window, and the second one needs it active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    chooser.lvwList->setFocus();
    QTest::keyClick(chooser.lvwList, Qt::Key_C, Qt::AltModifier);
    // Waits for mrCancel itself, so an mrOk left over from the first half cannot satisfy it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.result() == TfrmListFile::mrCancel; }));
}

} // namespace
