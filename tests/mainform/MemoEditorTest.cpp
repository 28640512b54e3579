// The memos' 展开: a large resizable editor holding the memo's text under the memo's own
// limit and rules, its count beside 确定 and 取消; 确定 puts the text back, 取消 leaves it.
#include "QueltWindow.h"

#include "../platform/WidgetHelpers.h"
#include "base/Cp936.h"
#include "platform/FieldNotes.h"
#include "platform/MemoEditor.h"
#include "platform/Memos.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The count's text without its blanks and the line break it may take.
QString squeezed(QString text)
{
    return text.remove(QRegularExpression(u"\\s"_s));
}

class MemoEditor : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    QToolButton* openButton(TFlatMemo* memo) const
    {
        return form->findChild<QToolButton*>(memo->objectName() + u"Open"_s);
    }

    // Clicks the memo's 展开; work gets the editor and gives its result code.
    void expand(TFlatMemo* memo, const std::function<int(TMemoEditor&)>& work)
    {
        QToolButton* button = openButton(memo);
        ASSERT_NE(button, nullptr);
        dialogs.dialogs.push_back([work](QDialog& d) {
            auto& editor = dynamic_cast<TMemoEditor&>(d);
            editor.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
            return work(editor);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(dialogs.dialogs.empty()) << "no editor opened";
    }
};

TEST_F(MemoEditor, EachMemoHasItsButtonBesideIt)
{
    for (TFlatMemo* memo : {form->meXmyjnr, form->meTjcg}) {
        const QToolButton* button = openButton(memo);
        ASSERT_NE(button, nullptr) << memo->objectName().toStdString();
        EXPECT_EQ(button->text(), u"展开"_s);
        EXPECT_TRUE(button->isVisible());
        EXPECT_GT(button->x(), memo->geometry().right());
        EXPECT_TRUE(button->geometry().top() < memo->geometry().bottom() &&
                    button->geometry().bottom() > memo->geometry().top());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(MemoEditor, OkPutsTheTextBackAndCancelLeavesIt)
{
    form->meXmyjnr->SetText(u"第一行\r\n第二行"_s);
    expand(form->meXmyjnr, [](TMemoEditor& editor) {
        EXPECT_EQ(editor.windowTitle(), u"项目研究内容"_s);
        EXPECT_EQ(editor.Editor->Text(), u"第一行\r\n第二行"_s);
        EXPECT_EQ(editor.btnOK->text(), u"确定"_s);
        EXPECT_EQ(editor.btnCancel->text(), u"取消"_s);
        // Large and resizable.
        EXPECT_GE(editor.width(), 600);
        EXPECT_GE(editor.height(), 400);
        EXPECT_NE(editor.minimumSize(), editor.maximumSize());
        commitText(editor.Editor, u"补充"_s);
        QTest::mouseClick(editor.btnOK, Qt::LeftButton);
        return editor.result();
    });
    EXPECT_EQ(form->meXmyjnr->Text(), u"第一行\r\n第二行补充"_s);

    expand(form->meXmyjnr, [](TMemoEditor& editor) {
        commitText(editor.Editor, u"不要"_s);
        QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
        return editor.result();
    });
    EXPECT_EQ(form->meXmyjnr->Text(), u"第一行\r\n第二行补充"_s);
}

// The sheet's limit holds in the editor for keys, the input method and paste alike, and the
// count follows what stands.
TEST_F(MemoEditor, TheMemosLimitAndCountHoldThere)
{
    TFlatMemo* memo = form->meTjcg;
    const int limit = memo->MaxLength();
    ASSERT_GT(limit, 0);
    memo->SetText(u"字"_s.repeated(limit / 2 - 3)); // three 字 of room
    expand(memo, [&](TMemoEditor& editor) {
        EXPECT_EQ(editor.Editor->MaxLength(), limit);
        EXPECT_EQ(squeezed(editor.Count->text()),
                  u"已输入%1字，限%2字"_s.arg(limit / 2 - 3).arg(limit / 2));
        EXPECT_FALSE(editor.Count->AtLimit());
        editor.Editor->moveCursor(QTextCursor::End);
        commitText(editor.Editor, u"一二"_s); // fits
        QGuiApplication::clipboard()->setText(u"三四五"_s);
        QTest::keyClick(editor.Editor, Qt::Key_V, Qt::ControlModifier); // cut to one
        typeText(editor.Editor, u"xyz"_s);                              // no room left
        EXPECT_EQ(editor.Editor->ByteLength(), limit);
        EXPECT_TRUE(editor.Editor->Text().endsWith(u"一二三"_s))
            << editor.Editor->Text().right(5).toStdString();
        EXPECT_EQ(squeezed(editor.Count->text()),
                  u"已输入%1字，限%2字"_s.arg(limit / 2).arg(limit / 2));
        EXPECT_TRUE(editor.Count->AtLimit());
        QTest::mouseClick(editor.btnOK, Qt::LeftButton);
        return editor.result();
    });
    EXPECT_EQ(cp936::byteLength(memo->Text()), limit);
    EXPECT_TRUE(memo->Text().endsWith(u"一二三"_s));
}

} // namespace
