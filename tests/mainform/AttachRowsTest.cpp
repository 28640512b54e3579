// Attachment rows through the real window: adding rows, their place and tab order, and
// choosing files for them.
#include "QueltWindow.h"

#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Drives the window's attachment rows with real clicks and keys, then checks the widgets, the path
// list and the dialogs the window raised. Row 0 is the fixed pair edtAttach and btnLl; rows from 1
// up are created on demand and found by object name, edtAttachN and btnLlN. A file choice is
// queued first and taken by the click that opens the dialog. The path list is indexed by row
// number, so the tests compare whole lists to see both a path and its position.
class AttachRowsTest : public QueltWindow
{
protected:
    // Looked up by name on each call, so the result is null when row n was never added or its edit
    // was renamed. Row 0 has no number in its name and can't be found this way.
    TFlatEdit* rowEdit(int n) const
    {
        return form->FlatPanel1->findChild<TFlatEdit*>(QStringLiteral("edtAttach%1").arg(n),
                                                       Qt::FindDirectChildrenOnly);
    }
    TdxButton* rowButton(int n) const
    {
        return form->FlatPanel1->findChild<TdxButton*>(QStringLiteral("btnLl%1").arg(n),
                                                       Qt::FindDirectChildrenOnly);
    }
    void addRows(int count)
    {
        for (int i = 0; i < count; ++i)
            QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    }
    // Presses a browse button with the open dialog answering path ("" = cancel).
    void choose(TdxButton* button, const QString& path)
    {
        // The answer has to be queued before the click, because the dialog is answered while the
        // click is being handled.
        dialogs.openFiles.push_back(path);
        QTest::mouseClick(button, Qt::LeftButton);
        // An empty queue proves the button did open the dialog; a leftover answer would go to the
        // next one. A failure here only leaves this helper, and the calling test runs on.
        ASSERT_TRUE(dialogs.openFiles.empty());
    }
    // A file to choose: name under the test's own folder, made on first use.
    QString file(const QString& name)
    {
        const QString path = files.filePath(name);
        // Calling this again with the same name returns the same path without rewriting the file,
        // so tests can use it in the expected lists too.
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        }
        return path;
    }
    QStringList attachList() const { return form->AttachRows().Paths(); }

    // Each test gets a fresh fixture and with it an empty folder, which is deleted with its
    // contents afterwards.
    QTemporaryDir files;
};

TEST_F(AttachRowsTest, RowsStackUnderTheFirst)
{
    // Numbering starts at 1 because row 0 is part of the window from the start.
    ASSERT_EQ(form->AttachRows().NextRow(), 1);
    addRows(3);
    EXPECT_EQ(form->AttachRows().NextRow(), 4);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        TFlatEdit* edit = rowEdit(n);
        TdxButton* button = rowButton(n);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(button, nullptr);
        // 535 / 530 for row 1, then 27 / 26 further down per row.
        EXPECT_EQ(edit->geometry(), QRect(141, 535 + 27 * (n - 1), 559, 19));
        // The two steps differ, so the button drifts upwards against its edit: the tops are 535
        // and 530 in row 1, but 589 and 582 in row 3.
        EXPECT_EQ(button->geometry(), QRect(705, 530 + 26 * (n - 1), 73, 21));
        EXPECT_EQ(button->text(), QStringLiteral("浏  览"));
        EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(edit->ColorBorder(), QColor(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(edit->ColorFocused(), QColor(Qt::white));
        // isHidden looks at the widget's own state, so this holds even while the window itself is
        // not on screen.
        EXPECT_FALSE(edit->isHidden());
        EXPECT_FALSE(button->isHidden());
        EXPECT_EQ(edit->window(), form.get());
    }
    // Rows without a chosen file add no entries, not even empty ones.
    EXPECT_TRUE(attachList().isEmpty());
}

TEST_F(AttachRowsTest, RowTakesGivenTextExactly)
{
    EXPECT_TRUE(form->AddAttachRow(QString()));
    EXPECT_TRUE(form->AddAttachRow(QStringLiteral(" 附件 二.doc ")));
    EXPECT_EQ(rowEdit(1)->text(), QString());
    EXPECT_EQ(rowEdit(2)->text(), QStringLiteral(" 附件 二.doc "));
}

TEST_F(AttachRowsTest, EachRowRaisesScrollRangeAndScrollsToBottom)
{
    showActive();
    // Measured before the first row, so the checks depend only on the growth: 28 per row, 168
    // after six.
    const int range = form->dxDNScrollBox1->VertRange();
    for (int n = 1; n <= 6; ++n) {
        addRows(1);
        EXPECT_EQ(form->dxDNScrollBox1->VertRange(), range + 28 * n);
        // While everything still fits, the difference is negative and the bottom is position 0.
        const int bottom =
            std::max(0, form->dxDNScrollBox1->VertRange() - form->dxDNScrollBox1->VisibleHeight());
        EXPECT_EQ(form->dxDNScrollBox1->VertPosition(), bottom) << n;
    }
    // Without this the loop could pass with no scrolling at all, if six rows still fitted and
    // every position stayed 0.
    EXPECT_GT(form->dxDNScrollBox1->VertPosition(), 0);
}

TEST_F(AttachRowsTest, NewRowsJoinTabOrderBeforeCellphone)
{
    // Keyboard focus is only reported for an active window, so the window must be shown first.
    showActive();
    addRows(2);
    form->schoolrecordcomb->setFocus();
    const QList<QWidget*> expected = {
        rowEdit(1),      rowButton(1), form->AttachRows().RemoveButton(1),
        rowEdit(2),      rowButton(2), form->AttachRows().RemoveButton(2),
        form->cellphone, form->cbKtlb1};
    for (QWidget* next : expected) {
        // Each Tab goes to whatever holds the focus now, so the walk follows the real chain and
        // not the expected one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << "expected " << next->objectName().toStdString() << ", got "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("nothing"));
    }
    // And back.
    form->cellphone->setFocus();
    QTest::keyClick(form->cellphone, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->AttachRows().RemoveButton(2));
}

TEST_F(AttachRowsTest, FirstRowShowsNameAndKeepsOnePath)
{
    choose(form->btnLl, file(QStringLiteral("home/u/文档/计划书.doc")));
    // The edit shows the bare file name, while the list keeps the full path.
    EXPECT_EQ(form->edtAttach->text(), QStringLiteral("计划书.doc"));
    EXPECT_EQ(attachList(), QStringList{file(QStringLiteral("home/u/文档/计划书.doc"))});
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    // Every file, those without a dot included.
    EXPECT_EQ(dialogs.openRequests[0].filter, QStringLiteral("*.* (*)"));

    choose(form->btnLl, file(QStringLiteral("srv/b/second")));
    EXPECT_EQ(form->edtAttach->text(), QStringLiteral("second"));
    EXPECT_EQ(attachList(), QStringList{file(QStringLiteral("srv/b/second"))});
}

TEST_F(AttachRowsTest, CancelChangesNothing)
{
    choose(form->btnLl, file(QStringLiteral("a/one.doc")));
    addRows(1);
    // Cancelling is tried on a row that holds a file and on one that holds none.
    choose(form->btnLl, QString());
    choose(rowButton(1), QString());
    EXPECT_EQ(form->edtAttach->text(), QStringLiteral("one.doc"));
    EXPECT_EQ(rowEdit(1)->text(), QString());
    EXPECT_EQ(attachList(), QStringList{file(QStringLiteral("a/one.doc"))});
}

TEST_F(AttachRowsTest, CreatedRowButtonBrowsesForItsRow)
{
    addRows(2);
    choose(form->btnLl, file(QStringLiteral("a/zero.doc")));
    choose(rowButton(1), file(QStringLiteral("a/one.doc")));
    choose(rowButton(2), file(QStringLiteral("a/two.doc")));
    EXPECT_EQ(rowEdit(1)->text(), QStringLiteral("one.doc"));
    EXPECT_EQ(rowEdit(2)->text(), QStringLiteral("two.doc"));
    EXPECT_EQ(attachList(),
              (QStringList{file("a/zero.doc"), file("a/one.doc"), file("a/two.doc")}));
    // Choosing again on a row replaces its position.
    choose(rowButton(1), file(QStringLiteral("b/uno.doc")));
    EXPECT_EQ(attachList(),
              (QStringList{file("a/zero.doc"), file("b/uno.doc"), file("a/two.doc")}));
}

// Whatever the order of choosing, each row's file stays at its row's position.
TEST_F(AttachRowsTest, PositionsFollowRowsInAnyOrder)
{
    // Twelve rows give two-digit numbers; reading only the last digit of btnLl12 would put the
    // file on row 2.
    addRows(12);
    choose(rowButton(1), file(QStringLiteral("a/one.doc")));
    // Row 0 has no file yet, so an empty string keeps its place; the empty rows after the last
    // chosen file are left out.
    EXPECT_EQ(attachList(), (QStringList{"", file("a/one.doc")}));
    choose(form->btnLl, file(QStringLiteral("a/zero.doc")));
    EXPECT_EQ(attachList(), (QStringList{file("a/zero.doc"), file("a/one.doc")}));
    // Row 12: all its digits count.
    choose(rowButton(12), file(QStringLiteral("a/twelve.doc")));
    EXPECT_EQ(rowEdit(12)->text(), QStringLiteral("twelve.doc"));
    // Positions 0 to 12 make 13 entries, the rows between filled up with empty strings.
    ASSERT_EQ(attachList().size(), 13);
    EXPECT_EQ(attachList().at(12), file(QStringLiteral("a/twelve.doc")));
    EXPECT_EQ(attachList().at(1), file(QStringLiteral("a/one.doc")));
    choose(rowButton(3), file(QStringLiteral("a/three.doc")));
    EXPECT_EQ(attachList().at(3), file(QStringLiteral("a/three.doc")));
    EXPECT_EQ(attachList().at(12), file(QStringLiteral("a/twelve.doc")));
    // Row 3 fills its reserved place, so nothing after it shifts.
    EXPECT_EQ(attachList().size(), 13);
}

// Only a regular file can be an attachment: a pipe would hang the save, a device never end.
TEST_F(AttachRowsTest, BrowseRefusesWhatIsNoRegularFile)
{
    choose(form->btnLl, file(QStringLiteral("a/one.doc")));
    addRows(1);
    const QString fifo = files.filePath(QStringLiteral("管道"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The last path is the folder made for one.doc above, so a directory is covered as well.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), files.filePath("a")}) {
        SCOPED_TRACE(path.toStdString());
        for (TdxButton* button : {form->btnLl, rowButton(1)}) {
            // Cleared each time so that the count of one belongs to this choice alone.
            dialogs.messages.clear();
            choose(button, path);
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(dialogs.messages[0].text.contains(path))
                << dialogs.messages[0].text.toStdString();
            EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("不是普通文件")));
        }
    }
    // A refusal leaves both rows as they were: the first keeps its earlier file, the second stays
    // empty.
    EXPECT_EQ(form->edtAttach->text(), QStringLiteral("one.doc"));
    EXPECT_EQ(rowEdit(1)->text(), QString());
    EXPECT_EQ(attachList(), QStringList{file(QStringLiteral("a/one.doc"))});
}

TEST_F(AttachRowsTest, BrowseErrorShowsErrorBoxAndLeavesRest)
{
    // A button that names no row: the error shows as the application's error box.
    auto* stray = new TdxButton(form->FlatPanel1);
    stray->setObjectName(QStringLiteral("btnLlx"));
    dialogs.openFiles.push_back(file(QStringLiteral("a/x.doc")));
    // Called directly, since nothing here connects the new button's click to the handler. The part
    // of its name after btnLl is "x", which the error text quotes.
    form->btnLlClick(stray);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Critical);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("'x'")));
    EXPECT_TRUE(attachList().isEmpty());
}

TEST_F(AttachRowsTest, AddReportsMissingAnchor)
{
    addRows(1);
    // The row above has lost its name: the new row has nothing to stand under.
    rowEdit(1)->setObjectName(QStringLiteral("renamed"));
    EXPECT_FALSE(form->AddAttachRow(QString()));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Information);
    // The failed add uses up no number: row 2 is still the next one.
    EXPECT_EQ(form->AttachRows().NextRow(), 2);
}

TEST_F(AttachRowsTest, AnchorNamesMatchIgnoringCase)
{
    addRows(1);
    rowEdit(1)->setObjectName(QStringLiteral("EDTATTACH1"));
    EXPECT_TRUE(form->AddAttachRow(QStringLiteral("x")));
    // Row 2 stands one step below row 1, at 535 + 27 = 562, so the upper-case name was accepted as
    // its anchor.
    EXPECT_EQ(rowEdit(2)->geometry(), QRect(141, 562, 559, 19));
}

} // namespace
