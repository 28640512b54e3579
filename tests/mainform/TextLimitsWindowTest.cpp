// The window's fields against their limits, as the template sets them: what does not fit
// is said at the field, never in a box, and each memo shows its count beside it.
#include "QueltWindow.h"

#include "../platform/WidgetHelpers.h"

#include "base/Cp936.h"
#include "document/UnitXML.h"
#include "platform/FieldNotes.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"

#include <QClipboard>

using namespace Qt::StringLiterals;

namespace {

class TextLimitsWindow : public QueltWindow
{
protected:
    // The window is shown and made active after the base set-up, since keyboard focus, key clicks
    // and isVisible in the tests need a window on the screen.
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }
    // The limit is in bytes and comes from the document the form holds, so the tests follow the
    // template instead of a number of their own.
    int limitOf(const char* key) const
    {
        return form->Document()->GetMaxLength(QLatin1String(key));
    }
    // No note on the window gives an empty string, so a missing note fails the text comparison
    // instead of being read through a null pointer.
    QString note() const
    {
        const TFieldNote* shown = TFieldNote::Shown(form.get());
        return shown ? shown->text() : QString();
    }
};

TEST_F(TextLimitsWindow, EachMemoShowsItsCountBesideItAgainstTheTemplatesLimit)
{
    const struct
    {
        TFlatMemo* memo;
        TMemoCount* count;
        const char* key;
    } memos[] = {{form->meXmyjnr, form->lbXmyjnrCount, "itemInvContent"},
                 {form->meTjcg, form->lbTjcgCount, "referFruit"}};
    for (const auto& m : memos) {
        SCOPED_TRACE(m.key);
        // A missing count or a limit of zero ends the test here, because the checks below use
        // both.
        ASSERT_NE(m.count, nullptr);
        ASSERT_GT(limitOf(m.key), 0);
        EXPECT_EQ(m.count->text(), fieldnotes::countText(0, limitOf(m.key)));
        EXPECT_EQ(m.count->parentWidget(), m.memo->parentWidget());
        EXPECT_TRUE(m.count->isVisible());
        EXPECT_GT(m.count->x(), m.memo->geometry().right());
        EXPECT_GE(m.count->y(), m.memo->y());
        EXPECT_LE(m.count->geometry().bottom(), m.memo->geometry().bottom());
        // QRect::right() is the last column inside the rectangle, so width - 2 leaves at least one
        // column free at the panel's edge.
        EXPECT_LE(m.count->geometry().right(), form->FlatPanel1->width() - 2);
    }
    // The wording is held to a literal once. The loop compares with what countText itself gives
    // and would pass with any wording.
    EXPECT_EQ(form->lbXmyjnrCount->text(), u"已输入 0 字，限 1000 字"_s);
}

// 1,966 characters pasted into 项目研究内容 kept a part and said nothing.
TEST_F(TextLimitsWindow, ALongPasteIntoTheMemoKeepsWhatFitsAndSaysSoAtTheField)
{
    const int limit = limitOf("itemInvContent");
    const QString text = QString(1966, QChar(0x793A));
    form->meXmyjnr->setFocus();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(form->meXmyjnr, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->meXmyjnr->ByteLength(), limit);
    // Each character takes two bytes in code page 936, so the paste is 3932 bytes. It is cut at
    // the limit, and the note gives the limit / 2 characters that were kept.
    EXPECT_EQ(note(), fieldnotes::cutNote(limit / 2));
    EXPECT_EQ(TFieldNote::Shown(form.get())->Field(), form->meXmyjnr);
    EXPECT_TRUE(dialogs.messages.empty()) << messageTexts().join(u" | ").toStdString();
    EXPECT_EQ(form->lbXmyjnrCount->text(), fieldnotes::countText(limit, limit));
    EXPECT_TRUE(form->lbXmyjnrCount->AtLimit());

    // Pinyin at the limit commits nothing rather than half a word.
    QTest::keyClick(form->meXmyjnr, Qt::Key_Backspace);
    QTest::keyClick(form->meXmyjnr, Qt::Key_Backspace);
    // Two backspaces freed four bytes, and these four characters need eight. Unlike a paste, the
    // commit is refused whole: the length stays at limit - 4 and the note says 0 were kept. The
    // two characters committed next need exactly the four free bytes and go in.
    commitText(form->meXmyjnr, u"示范工程"_s);
    EXPECT_EQ(form->meXmyjnr->ByteLength(), limit - 4);
    EXPECT_FALSE(form->meXmyjnr->Text().contains(u"示范"_s));
    EXPECT_EQ(note(), fieldnotes::cutNote(0));
    commitText(form->meXmyjnr, u"示范"_s);
    EXPECT_TRUE(form->meXmyjnr->Text().endsWith(u"示范"_s));

    // Clear takes the count back to nothing.
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    QTest::mouseClick(form->btnCut, Qt::LeftButton);
    EXPECT_EQ(form->lbXmyjnrCount->text(), fieldnotes::countText(0, limit));
    EXPECT_FALSE(form->lbXmyjnrCount->AtLimit());
}

TEST_F(TextLimitsWindow, APasteCutInASingleLineFieldIsSaidThere)
{
    const int limit = limitOf("kyName");
    ASSERT_GT(limit, 0);
    form->edtKtmc->setFocus();
    const QString text = QString(limit, QChar(0x6C34)); // twice the bytes there is room for
    arrive(form->edtKtmc, Arrival::Pasted, text);
    // Equality needs an even limit, as each character pasted takes two bytes: with a limit of 100,
    // 100 characters are 200 bytes and 50 of them stay.
    EXPECT_EQ(cp936::byteLength(form->edtKtmc->Text()), limit);
    EXPECT_EQ(note(), fieldnotes::cutNote(limit / 2));
    EXPECT_EQ(TFieldNote::Shown(form.get())->Field(), form->edtKtmc);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
