/*
 * Drives the single-line edits as a user would: a real, focused widget gets key, input-method,
 * clipboard and drop events through the shared helpers, and the tests read back text, caret,
 * signals and pixels. The byte-limit tests are typed, so they run once for the flat edit and once
 * for the plain one. The limit counts code page 936 bytes, two for a Chinese character and one for
 * an ASCII one, and binds what the user brings in, while text set by the program bypasses it. The
 * plain tests cover the character filter, the painted look, the number field and the class
 * relations.
 */
#include "platform/FlatEdit.h"
#include "WidgetHelpers.h"

#include "base/Cp936.h"

#include <QClipboard>
#include <QSignalSpy>

#include <memory>

namespace {

// The byte limit behaves the same in the flat edit and the plain one.
template <typename Edit> class LineLimitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        // The window is the parent and deletes the edit with itself, so the fixture keeps only a
        // raw pointer.
        edit = new Edit(window.get());
        edit->resize(200, 20);
        showActive(window.get());
        edit->setFocus();
        // A failed assertion inside showActive returns from that helper alone; this one ends
        // SetUp, and the test body is then skipped.
        ASSERT_TRUE(edit->hasFocus());
    }

    std::unique_ptr<QWidget> window;
    Edit* edit = nullptr;
};

using LineEdits = ::testing::Types<TFlatEdit, TEdit>;
// The fixture is a template, so test bodies must reach its members through this->.
TYPED_TEST_SUITE(LineLimitTest, LineEdits);

TYPED_TEST(LineLimitTest, TypingStopsBeforeACharacterThatDoesNotFit)
{
    // 中文 takes four of the five bytes and 字 needs two, so it is refused. The odd byte stays open
    // for "a"; after that both "b" and 中 are turned away.
    this->edit->SetMaxLength(5);
    EXPECT_EQ(this->edit->MaxLength(), 5);
    typeText(this->edit, "中文字");
    EXPECT_EQ(this->edit->Text(), "中文");
    typeText(this->edit, "a");
    EXPECT_EQ(this->edit->Text(), "中文a");
    typeText(this->edit, "b中");
    EXPECT_EQ(this->edit->Text(), "中文a");
    EXPECT_TRUE(this->edit->isModified());
}

TYPED_TEST(LineLimitTest, TypingInTheMiddleKeepsTheTail)
{
    this->edit->SetMaxLength(6);
    this->edit->SetText("abcd");
    this->edit->setCursorPosition(2);
    // Four of six bytes are used: 中 fills the rest and 文 is refused rather than pushing "cd" out.
    // The cursor counts characters, not bytes, hence 3.
    typeText(this->edit, "中文");
    EXPECT_EQ(this->edit->Text(), "ab中cd");
    EXPECT_EQ(this->edit->cursorPosition(), 3);
}

TYPED_TEST(LineLimitTest, PasteWithCtrlVIsCut)
{
    this->edit->SetMaxLength(6);
    typeText(this->edit, "xy");
    // Four bytes are free. "abc" leaves one, too few for 中, and the cut ends there: "d" would fit
    // but is not pulled forward.
    QApplication::clipboard()->setText("abc中文def");
    QTest::keyClick(this->edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(this->edit->Text(), "xyabc");
}

TYPED_TEST(LineLimitTest, PasteFromTheMenuIsCutAndCursorFollowsTheKeptPart)
{
    this->edit->SetMaxLength(8);
    this->edit->SetText("abcd");
    this->edit->setCursorPosition(2);
    QApplication::clipboard()->setText("中文字");
    this->edit->paste(); // what the context menu's Paste runs
    EXPECT_EQ(this->edit->Text(), "ab中文cd");
    EXPECT_EQ(this->edit->cursorPosition(), 4);
}

TYPED_TEST(LineLimitTest, PasteOverASelectionCountsTheFreedBytes)
{
    // The selected four bytes count as free, since the paste replaces them; otherwise nothing
    // would fit.
    this->edit->SetMaxLength(4);
    this->edit->SetText("中文");
    this->edit->selectAll();
    QApplication::clipboard()->setText("abcdef");
    this->edit->paste();
    EXPECT_EQ(this->edit->Text(), "abcd");
}

// Part of a word is another word: a commit goes in whole or not at all.
TYPED_TEST(LineLimitTest, InputMethodCommitGoesInWholeOrNotAtAll)
{
    this->edit->SetMaxLength(4);
    // Six bytes against a limit of four: the commit is refused entirely, although its first two
    // characters would fit.
    commitText(this->edit, "中文字");
    EXPECT_EQ(this->edit->Text(), "");
    commitText(this->edit, "中文");
    EXPECT_EQ(this->edit->Text(), "中文");
}

TYPED_TEST(LineLimitTest, DroppedTextIsCut)
{
    this->edit->SetMaxLength(3);
    dropText(this->edit, QPoint(150, 10), "中文");
    EXPECT_EQ(this->edit->Text(), "中");
}

TYPED_TEST(LineLimitTest, ZeroMeansNoLimit)
{
    this->edit->SetMaxLength(0);
    // 300 times 中 makes 600 bytes, in a single commit.
    const QString longText(300, QChar(0x4E2D));
    commitText(this->edit, longText);
    EXPECT_EQ(this->edit->Text(), longText);
}

TYPED_TEST(LineLimitTest, ProgramTextIsShownWholeAndOnlyDeletingIsLeft)
{
    this->edit->SetMaxLength(4);
    this->edit->SetText("中文中文");
    EXPECT_EQ(this->edit->Text(), "中文中文");
    // Replaces a text that is already over the limit with a longer one, ten bytes against four.
    this->edit->SetText("一二三四五");
    EXPECT_EQ(this->edit->Text(), "一二三四五");
    this->edit->end(false);
    typeText(this->edit, "a");
    EXPECT_EQ(this->edit->Text(), "一二三四五");
    // Eight bytes remain, still over the limit, so a deletion must be accepted even when its
    // result is too long.
    QTest::keyClick(this->edit, Qt::Key_Backspace);
    EXPECT_EQ(this->edit->Text(), "一二三四");
}

TYPED_TEST(LineLimitTest, SignalsCarryTheCutText)
{
    this->edit->SetMaxLength(4);
    QSignalSpy changed(this->edit, &QLineEdit::textChanged);
    QSignalSpy edited(this->edit, &QLineEdit::textEdited);
    arrive(this->edit, Arrival::Pasted, "中文字");
    ASSERT_FALSE(changed.isEmpty());
    // Looks at every emission, not just the last: inserting all six bytes first and trimming
    // afterwards would show listeners an overlong text.
    for (const auto& args : changed)
        EXPECT_LE(cp936::byteLength(args.at(0).toString()), 4)
            << args.at(0).toString().toStdString();
    EXPECT_EQ(changed.last().at(0).toString(), "中文");
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.last().at(0).toString(), "中文");
}

// Characters XML cannot hold never reach a field, however they come; line and page
// separators become blanks, as a single line holds no breaks.
TYPED_TEST(LineLimitTest, ControlCharactersNeverArrive)
{
    const QString text = QStringLiteral("a\u000Bb\u0001c\u2028d\u000Ce\u2029f\u001Fg\u0008");
    const QString kept = QStringLiteral("a bc d e fg");
    for (const Arrival way : kArrivals) {
        this->edit->SetText(QString());
        arrive(this->edit, way, text);
        EXPECT_EQ(this->edit->Text(), kept) << arrivalName(way);
        EXPECT_EQ(this->edit->cursorPosition(), kept.size()) << arrivalName(way);
    }
    // Tabs and line breaks are left to the field.
    this->edit->SetText(QString());
    arrive(this->edit, Arrival::InputMethod, QStringLiteral("x\ty"));
    EXPECT_EQ(this->edit->Text(), QStringLiteral("x\ty"));
    // Set by the program (a loaded value) as well; the cut keeps the caret where it was.
    this->edit->SetText(QStringLiteral("\u0001\u0002ab\u000Bc\u0003"));
    EXPECT_EQ(this->edit->Text(), QStringLiteral("ab c"));
    // Cleaning a loaded value must not pass for an edit by the user.
    EXPECT_FALSE(this->edit->isModified());
    this->edit->SetText(QStringLiteral("x"));
    this->edit->setCursorPosition(0);
    // Three characters arrive at position 0 and one is kept, so the caret ends at 1, not 3.
    arrive(this->edit, Arrival::InputMethod, QStringLiteral("\u0001中\u0002"));
    EXPECT_EQ(this->edit->Text(), QStringLiteral("中x"));
    EXPECT_EQ(this->edit->cursorPosition(), 1);
}

// A field's character filter (the postcode's digits) holds for every way text arrives;
// what the program sets is shown whole.
TEST(FlatEditFilterTest, FilterHoldsForEveryWayTextArrives)
{
    QWidget window;
    auto* edit = new TFlatEdit(&window);
    edit->resize(200, 20);
    showActive(&window);
    edit->setFocus();
    // The filter returns true for characters to keep. The range admits ASCII digits only, where
    // QChar::isDigit would also take those of other scripts.
    edit->SetCharFilter([](QChar c) { return c >= u'0' && c <= u'9'; });
    for (const Arrival way : kArrivals) {
        const std::string name = arrivalName(way);
        edit->SetText(QString());
        arrive(edit, way, QStringLiteral("北京"));
        EXPECT_EQ(edit->Text(), QString()) << name;
        arrive(edit, way, QStringLiteral("1a2 北3"));
        EXPECT_EQ(edit->Text(), QStringLiteral("123")) << name;
        // With the cursor between 0 and 9, "5x6" goes in as "56" and the caret moves from 1 to 3,
        // past the kept characters only.
        edit->SetText(QStringLiteral("09"));
        edit->setCursorPosition(1);
        if (way != Arrival::Dropped) { // a drop goes where it is dropped
            arrive(edit, way, QStringLiteral("5x6"));
            EXPECT_EQ(edit->Text(), QStringLiteral("0569")) << name;
            EXPECT_EQ(edit->cursorPosition(), 3) << name;
        }
    }
    // Together with the byte limit: what passes the filter is cut to fit.
    edit->SetMaxLength(4);
    edit->SetText(QString());
    // The filter comes first: "12345" is left and cut to "1234". Cutting to four bytes first would
    // leave "1a2b", and so just "12".
    arrive(edit, Arrival::Pasted, QStringLiteral("1a2b3c4d5"));
    EXPECT_EQ(edit->Text(), QStringLiteral("1234"));
    edit->SetText(QStringLiteral("北京"));
    EXPECT_EQ(edit->Text(), QStringLiteral("北京"));
}

TEST(FlatEditLookTest, WhiteWithSilverBorderAndFocusColourWhileFocused)
{
    QWidget window;
    auto* edit = new TFlatEdit(&window);
    auto* other = new TFlatEdit(&window);
    edit->setGeometry(0, 0, 100, 20);
    other->setGeometry(0, 30, 100, 20);
    EXPECT_EQ(edit->ColorFocused(), QColor(Qt::white));
    EXPECT_EQ(edit->ColorBorder(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(edit->ColorFlat(), QColor(Qt::white));
    // The default focus colour equals the flat one, white, so a tint is needed to tell the two
    // states apart.
    edit->SetColorFocused(flatlook::infoBackground());
    EXPECT_EQ(flatlook::infoBackground(), QColor(0xFF, 0xFF, 0xE1));
    showActive(&window);
    other->setFocus();

    EXPECT_EQ(pixelAt(edit, 0, 0), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(pixelAt(edit, 99, 19), QColor(0xC0, 0xC0, 0xC0));
    // Inside the border and far right, clear of the frame.
    EXPECT_EQ(pixelAt(edit, 90, 10), QColor(Qt::white));

    edit->setFocus();
    EXPECT_EQ(pixelAt(edit, 90, 10), QColor(0xFF, 0xFF, 0xE1));
    EXPECT_EQ(pixelAt(edit, 0, 10), QColor(0xC0, 0xC0, 0xC0));

    other->setFocus();
    EXPECT_EQ(pixelAt(edit, 90, 10), QColor(Qt::white));
}

TEST(FlatSpinEditFloatTest, ShowsAndReadsTheNumber)
{
    TFlatSpinEditFloat spin;
    EXPECT_EQ(spin.Value(), 0.0);
    spin.SetValue(12.5);
    // The text follows the system locale, decimal separator included, so the expected string is
    // built the same way instead of being spelled out.
    EXPECT_EQ(spin.Text(), QLocale::system().toString(12.5, 'g', 15));
    EXPECT_DOUBLE_EQ(spin.Value(), 12.5);
    spin.SetValue(1234567.25); // no group separators in the text
    EXPECT_DOUBLE_EQ(spin.Value(), 1234567.25);
    // Unreadable text yields zero, not the number set before.
    spin.SetText("not a number");
    EXPECT_EQ(spin.Value(), 0.0);
}

TEST(EditClassesTest, SpinEditIsAFlatEditBaseButNotAFlatEdit)
{
    TFlatSpinEditFloat spin;
    // Through a QObject pointer the casts are decided at run time by the meta-object. A search for
    // TFlatEdit by type therefore passes spin edits by.
    QObject* object = &spin;
    EXPECT_NE(qobject_cast<TCustomFlatEdit*>(object), nullptr);
    EXPECT_EQ(qobject_cast<TFlatEdit*>(object), nullptr);
    EXPECT_EQ(qobject_cast<TEdit*>(object), nullptr);
}

} // namespace
