/*
 * Checks the multi-line memos in the same event-driven way, with emphasis on line breaks. Whatever
 * kind of break comes in, Text() gives it back as CR LF, and the byte limit charges two bytes for
 * it. The limit tests run for both memo classes in a fixture that builds a fresh focused window
 * each time; they also compare the memo's own byte count with a full recount. The remaining tests
 * cover the line list, the painted look and the Tab key.
 */
#include "WidgetHelpers.h"
#include "platform/Memos.h"

#include "base/Cp936.h"

#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>

#include <memory>

namespace {

TEST(MemoTextTest, LinesJoinWithCrLf)
{
    TFlatMemo memo;
    // CR LF must be read as one break; taken as two, it would put an empty line after the first.
    memo.SetText("第一行\r\nsecond\rthird\nfourth");
    EXPECT_EQ(memo.Lines(), QStringList({"第一行", "second", "third", "fourth"}));
    EXPECT_EQ(memo.Text(), "第一行\r\nsecond\r\nthird\r\nfourth");
}

TEST(MemoTextTest, TextComesBackExactly)
{
    // Empty lines, a trailing break, blanks and a no-break space survive the round trip.
    const QString text = QString("\r\n a \r\n\r\n") + QChar(0x00A0) + "x\t\r\n";
    // QTextDocument::toPlainText turns a no-break space into an ordinary blank, so reading the
    // text through it alone would fail here.
    TMemo memo;
    memo.SetText(text);
    EXPECT_EQ(memo.Text(), text);
}

TEST(MemoTextTest, LastEmptyLineIsNotALine)
{
    TMemo memo;
    EXPECT_TRUE(memo.Lines().isEmpty());
    EXPECT_EQ(memo.Text(), "");
    memo.SetText("a\r\n");
    EXPECT_EQ(memo.Lines(), QStringList({"a"}));
    EXPECT_EQ(memo.Text(), "a\r\n");
    // Two breaks make three pieces, "a" and two empty ones; only the last is dropped. Joining
    // Lines() thus loses a trailing break that Text() keeps.
    memo.SetText("a\r\n\r\n");
    EXPECT_EQ(memo.Lines(), QStringList({"a", ""}));
}

TEST(MemoTextTest, ClearLinesEmptiesTheMemo)
{
    TFlatMemo memo;
    memo.SetText("a\r\nb");
    memo.ClearLines();
    EXPECT_TRUE(memo.Lines().isEmpty());
    EXPECT_EQ(memo.Text(), "");
}

// Gives each test a new window with one focused memo. The window owns the memo, so the raw pointer
// is valid until the fixture is destroyed.
template <typename Memo> class MemoLimitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        memo = new Memo(window.get());
        memo->resize(300, 100);
        showActive(window.get());
        memo->setFocus();
        ASSERT_TRUE(memo->hasFocus());
    }

    std::unique_ptr<QWidget> window;
    Memo* memo = nullptr;
};

using MemoClasses = ::testing::Types<TFlatMemo, TMemo>;
TYPED_TEST_SUITE(MemoLimitTest, MemoClasses);

TYPED_TEST(MemoLimitTest, TypingStopsAtTheLimitAndABreakCountsTwoBytes)
{
    // 中文 is four bytes, the break makes six and "a" seven, so "b" finds no room.
    this->memo->SetMaxLength(7);
    typeText(this->memo, "中文");
    QTest::keyClick(this->memo, Qt::Key_Return);
    typeText(this->memo, "ab");
    EXPECT_EQ(this->memo->Text(), "中文\r\na");
    QTest::keyClick(this->memo, Qt::Key_Return); // no room for CR LF
    EXPECT_EQ(this->memo->Text(), "中文\r\na");
}

TYPED_TEST(MemoLimitTest, ChineseNeverSplitAtTheLimit)
{
    this->memo->SetMaxLength(5);
    // 中 needs two bytes and one is left. It is refused without closing the field: the "e" typed
    // next still fits.
    typeText(this->memo, "abcd中");
    EXPECT_EQ(this->memo->Text(), "abcd");
    typeText(this->memo, "e");
    EXPECT_EQ(this->memo->Text(), "abcde");
}

TYPED_TEST(MemoLimitTest, KeyWithSeveralCharactersIsCut)
{
    this->memo->SetMaxLength(5);
    typeText(this->memo, "a");
    // Some keyboards and composing keys send more than one character with one key.
    QTest::sendKeyEvent(QTest::Click, this->memo, Qt::Key_unknown, QString("中文字"),
                        Qt::NoModifier);
    // One byte plus four fills the limit, so 字 is dropped. A key's text may be cut in the middle,
    // unlike an input-method commit.
    EXPECT_EQ(this->memo->Text(), "a中文");
}

TYPED_TEST(MemoLimitTest, PasteIsCutAndKeepsItsLineBreaks)
{
    this->memo->SetMaxLength(9);
    typeText(this->memo, "x");
    // Running count: x 1, 中 3, break 5, 文 7, break 9. The lone LF also costs two bytes, as it is
    // stored as a full break, and nothing is left for 字.
    QApplication::clipboard()->setText("中\r\n文\n字字");
    QTest::keyClick(this->memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(this->memo->Text(), "x中\r\n文\r\n");
    EXPECT_EQ(this->memo->ByteLength(), 9);
}

TYPED_TEST(MemoLimitTest, TypingOverASelectionCountsTheFreedBytes)
{
    this->memo->SetMaxLength(4);
    this->memo->SetText("中文");
    // The first key replaces the selection, so its four bytes must be counted as free before "a"
    // is judged.
    this->memo->selectAll();
    typeText(this->memo, "ab");
    EXPECT_EQ(this->memo->Text(), "ab");
}

// Part of a word is another word: a commit goes in whole or not at all.
TYPED_TEST(MemoLimitTest, InputMethodCommitGoesInWholeOrNotAtAll)
{
    this->memo->SetMaxLength(6);
    typeText(this->memo, "ab");
    // Two bytes plus six exceed the limit and nothing goes in; 中文 then lands exactly on six.
    commitText(this->memo, "中文字");
    EXPECT_EQ(this->memo->Text(), "ab");
    commitText(this->memo, "中文");
    EXPECT_EQ(this->memo->Text(), "ab中文");
}

TYPED_TEST(MemoLimitTest, DroppedTextIsCut)
{
    this->memo->SetMaxLength(3);
    // The viewport is the target because a scroll area receives its drops there.
    dropText(this->memo->viewport(), QPoint(20, 10), "中文");
    EXPECT_EQ(this->memo->Text(), "中");
}

TYPED_TEST(MemoLimitTest, ZeroMeansNoLimit)
{
    // No limit is set here, so this also pins that a new memo starts without one.
    const QString longText(3000, QChar(0x4E2D));
    commitText(this->memo, longText);
    EXPECT_EQ(this->memo->Text(), longText);
}

TYPED_TEST(MemoLimitTest, ProgramTextIsShownWhole)
{
    this->memo->SetMaxLength(4);
    // Five characters and a break make 12 bytes against four; the text stays whole and only
    // further typing is refused.
    this->memo->SetText("一二三\r\n四五");
    EXPECT_EQ(this->memo->Text(), "一二三\r\n四五");
    this->memo->moveCursor(QTextCursor::End);
    typeText(this->memo, "a");
    EXPECT_EQ(this->memo->Text(), "一二三\r\n四五");
}

TYPED_TEST(MemoLimitTest, ByteCountFollowsEveryKindOfEdit)
{
    // The count is cached per line; check it against a full count after each edit.
    auto memo = this->memo;
    // The expected value is recounted from the whole text, so a line whose cached count went stale
    // shows up, with the step that caused it.
    auto check = [memo](const char* step) {
        EXPECT_EQ(memo->ByteLength(), cp936::byteLength(memo->Text())) << step;
    };
    typeText(memo, "中a");
    check("typed");
    QTest::keyClick(memo, Qt::Key_Return);
    typeText(memo, "文b");
    check("second line");
    memo->moveCursor(QTextCursor::Start);
    // Start and then End put the caret behind the first line, so Delete removes the break: eight
    // bytes become six.
    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClick(memo, Qt::Key_Delete); // joins the two lines
    check("lines joined");
    // Undo and redo change lines without new text arriving, so the count has to follow the
    // document itself.
    memo->undo();
    check("undo");
    memo->redo();
    check("redo");
    memo->selectAll();
    QApplication::clipboard()->setText("x\ny\nz");
    memo->paste();
    check("pasted over all");
    memo->moveCursor(QTextCursor::Start);
    // Puts an empty line in front, which shifts every line after it.
    QTest::keyClick(memo, Qt::Key_Return);
    check("line split at start");
    memo->SetText("一\r\n二");
    check("set");
    memo->ClearLines();
    check("cleared");
}

// Characters XML cannot hold never reach a memo, however they come; line and page
// separators and vertical tabs become line breaks, as a word processor meant them.
TYPED_TEST(MemoLimitTest, ControlCharactersNeverArrive)
{
    const QString text =
        QStringLiteral("a\u000Bb\u0001c\u2028d\u000Ce\u2029f\u001Fg\u0008\r\nh\ti");
    // The four separators became breaks and three control characters vanished, while the real CR
    // LF and the tab passed through.
    const QString kept = QStringLiteral("a\r\nbc\r\nd\r\ne\r\nfg\r\nh\ti");
    for (const Arrival way : kArrivals) {
        this->memo->ClearLines();
        arrive(this->memo, way, text);
        EXPECT_EQ(this->memo->Text(), kept) << arrivalName(way);
        EXPECT_EQ(this->memo->ByteLength(), cp936::byteLength(kept)) << arrivalName(way);
    }
    // Within the limit the separators count as the line breaks they became.
    this->memo->ClearLines();
    this->memo->SetMaxLength(5);
    // "ab", the break and "c" make five bytes. Counted as the single character it was, the
    // vertical tab would have let "d" in as well.
    arrive(this->memo, Arrival::Pasted, QStringLiteral("ab\u000Bcd"));
    EXPECT_EQ(this->memo->Text(), QStringLiteral("ab\r\nc"));
    this->memo->SetMaxLength(0);
    // Set by the program (a loaded value) as well.
    this->memo->SetText(text);
    EXPECT_EQ(this->memo->Text(), kept);
}

TEST(FlatMemoLookTest, BorderFocusColourAndVerticalBar)
{
    QWidget window;
    auto* memo = new TFlatMemo(&window);
    auto* other = new TFlatMemo(&window);
    memo->setGeometry(0, 0, 200, 60);
    other->setGeometry(0, 70, 200, 60);
    memo->SetColorFocused(flatlook::infoBackground());
    showActive(&window);
    other->setFocus();

    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(pixelAt(memo, 0, 0), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(pixelAt(memo, 0, 59), QColor(0xC0, 0xC0, 0xC0));
    // Well inside the frame and left of the scroll bar, so the pixel shows the background.
    EXPECT_EQ(pixelAt(memo, 60, 40), QColor(Qt::white));

    memo->setFocus();
    EXPECT_EQ(pixelAt(memo, 60, 40), QColor(0xFF, 0xFF, 0xE1));
    other->setFocus();
    EXPECT_EQ(pixelAt(memo, 60, 40), QColor(Qt::white));
}

TEST(MemoFocusTest, TabMovesTheFocusInsteadOfTyping)
{
    QWidget window;
    auto* memo = new TFlatMemo(&window);
    // Created after the memo, and so next in Qt's default tab order.
    auto* next = new TFlatMemo(&window);
    showActive(&window);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    // The key moves the focus and leaves no tab behind, although tabs inside arriving text are
    // kept.
    EXPECT_EQ(memo->Text(), "");
    EXPECT_TRUE(next->hasFocus());
}

} // namespace
