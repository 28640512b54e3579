// What a field says when the text the user brings does not fit its limit: a note beside
// it, never a modal box, and the memo's live count against its limit.
#include "WidgetHelpers.h"

#include "base/Cp936.h"
#include "platform/FieldNotes.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window with a memo above an edit, as on the sheet.
class FieldNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        memo = new TFlatMemo(&window);
        memo->setGeometry(10, 10, 300, 60);
        edit = new TFlatEdit(&window);
        edit->setGeometry(10, 120, 200, 20);
        showActive(&window);
    }

    QString note() const
    {
        const TFieldNote* shown = TFieldNote::Shown(&window);
        return shown ? shown->text() : QString();
    }
    void hideNote()
    {
        if (TFieldNote* shown = TFieldNote::Shown(&window))
            shown->hide();
    }

    // Pasting with Ctrl+V as the user does, or through the context menu's Paste.
    static void paste(QWidget* field, const QString& text, bool keys)
    {
        QApplication::clipboard()->setText(text);
        if (keys)
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        else
            QMetaObject::invokeMethod(field, "paste");
    }

    QWidget window;
    TFlatMemo* memo = nullptr;
    TFlatEdit* edit = nullptr;
};

enum class Way { CtrlV, MenuPaste, Drop };
const Way kWays[] = {Way::CtrlV, Way::MenuPaste, Way::Drop};

const char* wayName(Way way)
{
    return way == Way::CtrlV ? "Ctrl+V" : way == Way::MenuPaste ? "paste" : "drop";
}

void bring(QWidget* field, Way way, const QString& text)
{
    if (way == Way::Drop) {
        auto* area = qobject_cast<QAbstractScrollArea*>(field);
        QWidget* target = area ? area->viewport() : field;
        dropText(target, QPoint(target->width() - 4, target->height() / 2), text);
        return;
    }
    QApplication::clipboard()->setText(text);
    if (way == Way::CtrlV)
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    else
        QMetaObject::invokeMethod(field, "paste");
}

TEST_F(FieldNotes, APasteOrDropThatDoesNotFitAMemoKeepsWhatFitsAndSaysSo)
{
    // 1,966 characters into a limit of 2,000 bytes: 1,000 Chinese characters go in.
    const QString text = QString(1966, QChar(0x793A));
    for (const Way way : kWays) {
        SCOPED_TRACE(wayName(way));
        memo->ClearLines();
        memo->SetMaxLength(2000);
        memo->setFocus();
        hideNote();
        QSignalSpy cut(memo, &TCustomMemo::InsertionCut);
        bring(memo, way, text);
        EXPECT_EQ(memo->Text(), text.first(1000));
        EXPECT_EQ(note(), u"超出限制，只粘贴了前 1000 个字"_s);
        ASSERT_EQ(cut.size(), 1);
        EXPECT_EQ(cut.first().at(0).toLongLong(), 1000);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), memo) << "the note took the focus";
    }
}

TEST_F(FieldNotes, TheNoteCountsCharactersAsTheyAreSeen)
{
    // Mixed text: ASCII a byte, Chinese two; each a character of the note.
    memo->SetMaxLength(7);
    memo->setFocus();
    bring(memo, Way::MenuPaste, u"ab中文def"_s);
    EXPECT_EQ(memo->Text(), u"ab中文d"_s);
    EXPECT_EQ(note(), u"超出限制，只粘贴了前 5 个字"_s);
}

TEST_F(FieldNotes, WhatFitsWholeOrIsTypedSaysNothing)
{
    memo->SetMaxLength(6);
    memo->setFocus();
    bring(memo, Way::CtrlV, u"中文字"_s);
    EXPECT_EQ(memo->Text(), u"中文字"_s);
    EXPECT_EQ(note(), QString());
    // At the limit a typed key simply types nothing.
    typeText(memo, u"a"_s);
    EXPECT_EQ(memo->Text(), u"中文字"_s);
    EXPECT_EQ(note(), QString());
}

TEST_F(FieldNotes, AnInputMethodCommitThatDoesNotFitWholeGoesInNotAtAll)
{
    for (QWidget* field : std::initializer_list<QWidget*>{memo, edit}) {
        SCOPED_TRACE(field->metaObject()->className());
        memo->SetMaxLength(10);
        edit->SetMaxLength(10);
        field->setFocus();
        hideNote();
        commitText(field, u"示范"_s);
        commitText(field, u"工"_s); // 6 of 10
        commitText(field, u"示范工程"_s);
        const QString kept = field == memo ? memo->Text() : static_cast<TFlatEdit*>(field)->Text();
        EXPECT_EQ(kept, u"示范工"_s);
        EXPECT_EQ(note(), u"超出限制，只粘贴了前 0 个字"_s);
        // A commit that fits still goes in, the preedit shown meanwhile.
        hideNote();
        QInputMethodEvent composing(u"shi"_s, {});
        QApplication::sendEvent(field, &composing);
        commitText(field, u"程"_s);
        const QString after = field == memo ? memo->Text() : static_cast<TFlatEdit*>(field)->Text();
        EXPECT_EQ(after, u"示范工程"_s);
        EXPECT_EQ(note(), QString());
    }
}

TEST_F(FieldNotes, ASingleLineFieldSaysSoWhenAPasteIsCut)
{
    edit->SetMaxLength(8);
    for (const Way way : kWays) {
        SCOPED_TRACE(wayName(way));
        edit->SetText(u"ab"_s);
        edit->setFocus();
        edit->end(false);
        hideNote();
        bring(edit, way, u"环保研究所"_s);
        EXPECT_EQ(edit->Text(), u"ab环保研"_s);
        EXPECT_EQ(note(), u"超出限制，只粘贴了前 3 个字"_s);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Typing at the limit says nothing.
    hideNote();
    typeText(edit, u"x"_s);
    EXPECT_EQ(edit->Text(), u"ab环保研"_s);
    EXPECT_EQ(note(), QString());
}

TEST_F(FieldNotes, TheNoteStandsUnderItsFieldInsideTheWindowAndGoesAway)
{
    memo->SetMaxLength(2);
    memo->setFocus();
    bring(memo, Way::CtrlV, u"中文"_s);
    TFieldNote* shown = TFieldNote::Shown(&window);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Field(), memo);
    EXPECT_EQ(shown->geometry().top(), memo->geometry().bottom() + 2);
    EXPECT_EQ(shown->x(), memo->x());
    EXPECT_TRUE(window.rect().contains(shown->geometry()));
    EXPECT_EQ(shown->focusPolicy(), Qt::NoFocus);
    // It goes by itself after a while.
    auto* hide = shown->findChild<QTimer*>();
    ASSERT_NE(hide, nullptr);
    EXPECT_TRUE(hide->isActive());
    EXPECT_EQ(hide->interval(), TFieldNote::kShownMs);
    hide->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFieldNote::Shown(&window); }));

    // A field at the bottom of the window gets its note above it.
    edit->move(10, window.height() - edit->height());
    edit->SetMaxLength(2);
    edit->setFocus();
    bring(edit, Way::CtrlV, u"中文"_s);
    shown = TFieldNote::Shown(&window);
    ASSERT_NE(shown, nullptr);
    EXPECT_LT(shown->geometry().bottom(), edit->y());
}

TEST_F(FieldNotes, TheMemoCountFollowsTheTextAndTurnsRedAtTheLimit)
{
    TMemoCount count(memo, &window);
    memo->SetMaxLength(10);
    EXPECT_EQ(count.text(), u"已输入 0 字，限 5 字"_s);
    memo->setFocus();
    typeText(memo, u"a"_s); // an odd byte is a whole 字
    EXPECT_EQ(count.text(), u"已输入 1 字，限 5 字"_s);
    typeText(memo, u"b"_s);
    EXPECT_EQ(count.text(), u"已输入 1 字，限 5 字"_s);
    commitText(memo, u"示范"_s);
    QTest::keyClick(memo, Qt::Key_Return); // a line break is two bytes
    EXPECT_EQ(count.text(), u"已输入 4 字，限 5 字"_s);
    EXPECT_FALSE(count.AtLimit());
    EXPECT_EQ(count.palette().color(QPalette::WindowText), QColor(Qt::black));
    bring(memo, Way::CtrlV, u"工程"_s);
    EXPECT_EQ(count.text(), u"已输入 5 字，限 5 字"_s);
    EXPECT_TRUE(count.AtLimit());
    EXPECT_EQ(count.palette().color(QPalette::WindowText), QColor(Qt::red));
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(count.text(), u"已输入 4 字，限 5 字"_s);
    EXPECT_EQ(count.palette().color(QPalette::WindowText), QColor(Qt::black));
    // Text set by the program and a new limit count as well.
    memo->SetText(u"一二三四五六"_s);
    EXPECT_EQ(count.text(), u"已输入 6 字，限 5 字"_s);
    EXPECT_TRUE(count.AtLimit());
    memo->SetMaxLength(2000);
    EXPECT_EQ(count.text(), u"已输入 6 字，限 1000 字"_s);
    EXPECT_FALSE(count.AtLimit());
}

TEST(FieldNoteTexts, CountsAndNotes)
{
    EXPECT_EQ(fieldnotes::cutNote(1037), u"超出限制，只粘贴了前 1037 个字"_s);
    EXPECT_EQ(fieldnotes::countText(0, 2000), u"已输入 0 字，限 1000 字"_s);
    EXPECT_EQ(fieldnotes::countText(1999, 2000), u"已输入 1000 字，限 1000 字"_s);
    EXPECT_EQ(fieldnotes::characterCount(u"a中\U0002070E"_s), 3);
}

} // namespace
