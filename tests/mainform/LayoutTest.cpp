// The entry sheet as it opens at the outer width 1001: where every control stands, what
// the captions say, how the sheet's containers follow the scroll box.
#include "InkLines.h"
#include "QueltWindow.h"

#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace {

// kBand lies behind the captions, kInfoBk fills an edit or memo while it has the focus, and
// kSilver is their border.
const QColor kBand(0xC5, 0xDA, 0xE0);
const QColor kInfoBk(0xFF, 0xFF, 0xE1);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// The parent a control must have: FlatPanel1 for Sheet, the form itself for Window. Coordinates in
// the table count from that parent, so Sheet and Window entries cannot be compared directly.
enum class On { Sheet, Window };

// One control's expected place. Hidden controls are listed too, because their position is checked
// just as that of the visible ones.
struct Placed
{
    const char* name;
    On on;
    QRect geometry;
    bool shown;
};

// At W = 1001: the left half as designed, the right half as the resize handler puts it.
const Placed kPlaced[] = {
    // fields
    {"cbKtlb1", On::Sheet, {142, 8, 219, 20}, true},
    {"cbktlb2", On::Sheet, {142, 39, 332, 20}, true},
    {"cbktlb3", On::Sheet, {754, 8, 128, 20}, false},
    {"cbktlb4", On::Sheet, {755, 39, 128, 20}, false},
    {"edtKtmc", On::Sheet, {144, 74, 281, 19}, true},
    {"edtSbdw", On::Sheet, {143, 110, 282, 19}, true},
    {"edtFdbr", On::Sheet, {144, 182, 281, 19}, true},
    {"edtFddbrdh", On::Sheet, {634, 183, 277, 19}, true},
    {"edtDwdz", On::Sheet, {144, 146, 281, 20}, true},
    {"edtDwdzyb", On::Sheet, {634, 73, 277, 19}, true},
    {"edtKtfzr", On::Sheet, {143, 219, 281, 19}, true},
    {"edtZgbm", On::Sheet, {634, 147, 277, 19}, true},
    {"edtZC", On::Sheet, {634, 282, 277, 19}, true},
    {"edtZw", On::Sheet, {144, 282, 277, 19}, true},
    {"meXmyjnr", On::Sheet, {141, 402, 706, 42}, true},
    {"meTjcg", On::Sheet, {141, 454, 706, 39}, true},
    {"edtZtr", On::Sheet, {142, 342, 235, 19}, true},
    {"edtSqjf", On::Sheet, {634, 342, 231, 19}, true},
    {"edtDh", On::Sheet, {142, 254, 281, 19}, true},
    {"edtEmail", On::Sheet, {634, 253, 277, 19}, true},
    {"btnLl", On::Sheet, {705, 504, 73, 21}, true},
    {"edtAttach", On::Sheet, {141, 505, 559, 22}, true},
    {"btnAttachDel", On::Sheet, {777, 504, 73, 21}, true},
    {"dxButton1", On::Sheet, {849, 504, 73, 21}, true},
    {"dtpTbrq", On::Sheet, {634, 372, 186, 20}, true},
    {"cbKtlbAll", On::Sheet, {376, 8, 145, 20}, false},
    {"cbItemLevel", On::Sheet, {634, 20, 84, 20}, false},
    {"CityName", On::Sheet, {634, 110, 86, 20}, true},
    {"CountryName", On::Sheet, {680, 110, 86, 20}, false},
    {"selfFina", On::Sheet, {141, 372, 235, 19}, true},
    {"schoolrecordcomb", On::Sheet, {144, 310, 113, 20}, true},
    {"cellphone", On::Window, {639, 301, 277, 19}, true},
    // captions: 12 pixels a Chinese character, 6 an ASCII one, 12 high
    {"Label1", On::Sheet, {32, 33, 66, 12}, true},
    {"Label3", On::Sheet, {30, 77, 66, 12}, true},
    {"lbSbdw", On::Sheet, {31, 114, 60, 12}, true},
    {"Label7", On::Sheet, {30, 150, 66, 12}, true},
    {"Label5", On::Sheet, {30, 187, 78, 12}, true},
    {"Label9", On::Sheet, {29, 222, 78, 12}, true},
    {"Label17", On::Sheet, {30, 257, 48, 12}, true},
    {"lbzw", On::Sheet, {30, 286, 48, 12}, true},
    {"Label32", On::Sheet, {31, 315, 48, 12}, true},
    {"Label15", On::Sheet, {28, 345, 48, 12}, true},
    {"Label33", On::Sheet, {27, 375, 60, 12}, true},
    {"Label13", On::Sheet, {19, 412, 90, 12}, true},
    {"Label37", On::Sheet, {4, 427, 120, 12}, true},
    {"Label14", On::Sheet, {27, 466, 60, 12}, true},
    {"Label20", On::Sheet, {26, 509, 84, 12}, true},
    {"lbdwdzyb", On::Sheet, {510, 78, 60, 12}, true},
    {"Label4", On::Sheet, {510, 112, 60, 12}, true},
    {"lbzgbm", On::Sheet, {510, 151, 60, 12}, true},
    {"lbfddbrdh", On::Sheet, {510, 187, 96, 12}, true},
    {"Label31", On::Sheet, {510, 221, 48, 12}, true},
    {"lbEmail", On::Sheet, {510, 256, 60, 12}, true},
    {"Label11", On::Sheet, {510, 285, 48, 12}, true},
    {"lbsqjf", On::Sheet, {510, 346, 60, 12}, true},
    {"Label19", On::Sheet, {510, 376, 60, 12}, true},
    {"lbItemLevel", On::Sheet, {510, 28, 60, 12}, false},
    {"Label30", On::Window, {33, 375, 48, 12}, true},
    // unit labels
    {"Label25", On::Sheet, {380, 345, 48, 12}, true},
    {"lbDw", On::Sheet, {870, 345, 48, 12}, true},
    {"Label34", On::Sheet, {379, 375, 48, 12}, true},
    // required markers
    {"Label23", On::Sheet, {365, 12, 6, 12}, true},
    {"Label24", On::Sheet, {476, 43, 6, 12}, true},
    {"lbItemLevel1", On::Sheet, {723, 24, 6, 12}, false},
    {"Label6", On::Sheet, {430, 77, 6, 12}, true},
    {"lbFddbrdh1", On::Sheet, {916, 76, 6, 12}, true},
    {"lbSbdw1", On::Sheet, {430, 113, 6, 12}, true},
    {"Label40", On::Sheet, {722, 115, 6, 12}, true},
    {"Label8", On::Sheet, {430, 150, 6, 12}, true},
    {"lbZgbm1", On::Sheet, {916, 150, 6, 12}, true},
    {"Label10", On::Sheet, {430, 187, 6, 12}, true},
    {"lbDwdzyb1", On::Sheet, {916, 186, 6, 12}, true},
    {"Label12", On::Sheet, {430, 222, 6, 12}, true},
    {"Label28", On::Sheet, {917, 223, 6, 12}, true},
    {"Label27", On::Sheet, {429, 257, 6, 12}, true},
    {"Label2", On::Sheet, {916, 256, 6, 12}, true},
    {"lbZw1", On::Sheet, {426, 286, 6, 12}, true},
    {"Label16", On::Sheet, {916, 284, 6, 12}, true},
    {"Label29", On::Sheet, {262, 315, 6, 12}, true},
    {"Label22", On::Sheet, {429, 345, 6, 12}, true},
    {"lbSqjf1", On::Sheet, {918, 345, 6, 12}, true},
    {"Label35", On::Sheet, {428, 375, 6, 12}, true},
    {"Label18", On::Sheet, {853, 417, 6, 12}, true},
    {"Label21", On::Sheet, {852, 467, 6, 12}, true},
    {"Label26", On::Sheet, {885, 11, 6, 12}, false},
    {"Label36", On::Sheet, {886, 43, 6, 12}, false},
    // grid: the middle band and its lines, the rules
    {"spBrush", On::Sheet, {491, 65, 130, 332}, true},
    {"spCilent", On::Sheet, {489, 65, 2, 332}, true},
    {"spClient2", On::Sheet, {620, 65, 2, 331}, true},
    {"Shape5", On::Sheet, {-5, 65, 2000, 2}, true},
    {"Shape7", On::Sheet, {-1144, 101, 3000, 2}, true},
    {"Shape6", On::Sheet, {-1144, 137, 3000, 2}, true},
    {"Shape9", On::Sheet, {-1144, 173, 3000, 2}, true},
    {"Shape10", On::Sheet, {-1144, 209, 3000, 2}, true},
    {"Shape11", On::Sheet, {-1144, 245, 3000, 2}, true},
    {"Shape12", On::Sheet, {-1144, 336, 3000, 2}, true},
    {"Shape18", On::Sheet, {-1730, 276, 3000, 2}, true},
    {"Shape19", On::Sheet, {-1730, 304, 3000, 2}, true},
    {"Shape20", On::Sheet, {-1730, 364, 3000, 2}, true},
    {"Shape13", On::Sheet, {-100, 396, 3000, 2}, true},
    {"Shape14", On::Sheet, {-100, 447, 3000, 2}, true},
    {"Shape16", On::Sheet, {-100, 497, 3000, 2}, true},
};

// A caption and its text in UTF-8. The blanks inside are part of the comparison.
struct Captioned
{
    const char* name;
    const char* text;
};

// Exactly as shown, blanks included.
const Captioned kCaptions[] = {
    {"Label1", "课题类别 ："},
    {"Label3", "课题名称 ："},
    {"lbSbdw", "申报单位："},
    {"Label7", "单位地址 ："},
    {"Label5", "法定代表人 ："},
    {"Label9", "课题负责人 ："},
    {"Label17", "电  话："},
    {"lbzw", "职  务："},
    {"Label32", "学  历："},
    {"Label15", "总投入："},
    {"Label33", "自筹经费："},
    {"Label13", "项目研究内容 ："},
    {"Label37", "（字数在1000字以内）"},
    {"Label14", "提交成果："},
    {"Label20", "附        件："},
    {"lbdwdzyb", "邮    编："},
    {"Label4", "地    区："},
    {"lbzgbm", "主管部门："},
    {"lbfddbrdh", "法定代表人电话："},
    {"Label31", "手  机："},
    {"lbEmail", "电子邮箱："},
    {"Label11", "职  称："},
    {"lbsqjf", "申请经费："},
    {"Label19", "填报日期："},
    {"lbItemLevel", "项目级别："},
    {"Label30", "电  话："},
};

// Unlike the captions, these labels stand on white, outside the coloured bands.
const char* const kUnits[] = {"Label25", "lbDw", "Label34"};

// The markers of hidden fields are in the list as well; their text and colour are set even while
// they are not shown.
const char* const kMarkers[] = {"Label23",   "Label24", "lbItemLevel1", "Label6",  "lbFddbrdh1",
                                "lbSbdw1",   "Label40", "Label8",       "lbZgbm1", "Label10",
                                "lbDwdzyb1", "Label12", "Label28",      "Label27", "Label2",
                                "lbZw1",     "Label16", "Label29",      "Label22", "lbSqjf1",
                                "Label35",   "Label18", "Label21",      "Label26", "Label36"};

// The colour most pixels of the widget show, as drawn.
QColor dominantColour(QWidget* widget)
{
    // Grabbing paints the widget as it would appear, so the result shows a background that was set
    // in the palette but never filled.
    const QImage image = widget->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // In a caption the background covers more pixels than the strokes, and smoothed stroke edges
    // spread over many colours with few pixels each. The most frequent exact colour is therefore
    // the background.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    // An image without pixels yields an invalid colour, which equals none of the expected ones.
    return most == counts.end() ? QColor() : QColor(most->first);
}

// The Song faces that stand for 宋体 (Fonts.cpp looks for them in this order).
const QStringList kSongFaces = {QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("AR PL SungtiL GB")};

// How many pixels of the widget, as drawn, stand apart from its background: its text.
int inkOf(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    // The palette's background is the reference, so the count is right only for a widget that
    // really paints that colour behind its text.
    const QColor background = widget->palette().color(widget->backgroundRole());
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            // The comparison binds before the addition, so each pixel adds 1 or 0. Black on kBand
            // differs by 197 + 218 + 224 = 639 and counts; a faint edge 30 off in each channel
            // gives 90 and does not.
            ink += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                       std::abs(c.blue() - background.blue()) >
                   96;
        }
    return ink;
}

class LayoutTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
        // The coordinates in kPlaced hold for this outer width. The height leaves more room than
        // the sheet's 556 pixels, so tests start with nothing to scroll.
        setOuterSize(1001, 685);
    }

    // The colour as set in the palette, which need not be the one painted; dominantColour()
    // answers that.
    QColor background(const char* name) const
    {
        return control(name)->palette().color(QPalette::Window);
    }
    QColor textColour(const char* name) const
    {
        return control(name)->palette().color(QPalette::WindowText);
    }
};

TEST_F(LayoutTest, EveryControlStandsWhereTheSheetPutsItAtTheOpeningWidth)
{
    for (const Placed& p : kPlaced) {
        SCOPED_TRACE(p.name);
        QWidget* w = control(p.name);
        ASSERT_NE(w, nullptr);
        // The parent comes first because the geometry is relative to it: the right numbers under
        // the wrong parent would be another place on the screen.
        EXPECT_EQ(w->parentWidget(), p.on == On::Sheet ? static_cast<QWidget*>(form->FlatPanel1)
                                                       : static_cast<QWidget*>(form.get()));
        EXPECT_EQ(w->geometry(), p.geometry);
        // isVisible() is also false when a parent is hidden, so this relies on the window having
        // been shown in SetUp().
        EXPECT_EQ(w->isVisible(), p.shown);
    }
}

TEST_F(LayoutTest, CaptionsMarkersAndUnitLabelsShowTheirTextsInTheirColours)
{
    for (const Captioned& c : kCaptions) {
        SCOPED_TRACE(c.name);
        auto* label = control<QLabel>(c.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(background(c.name), kBand);
        EXPECT_EQ(dominantColour(label), kBand); // as painted, not only as set
        EXPECT_EQ(textColour(c.name), QColor(Qt::black));
    }
    for (const char* name : kUnits) {
        SCOPED_TRACE(name);
        EXPECT_EQ(control<QLabel>(name)->text(), QStringLiteral("（万元）"));
        EXPECT_EQ(textColour(name), QColor(Qt::black));
        // The palette alone does not tell what lies behind a unit label, so the white is read from
        // the drawn pixels.
        EXPECT_EQ(dominantColour(control(name)), QColor(Qt::white));
    }
    for (const char* name : kMarkers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(control<QLabel>(name)->text(), QStringLiteral("*"));
        EXPECT_EQ(textColour(name), QColor(Qt::red));
    }
    // The window's font, which every caption takes, 12 pixels high and drawn in a Song face
    // (not whatever face the system falls back to).
    const QFont font = form->Label1->font();
    // pixelSize() is -1 for a font given in points, so this also proves that the size was set in
    // pixels and does not vary with the screen's resolution.
    EXPECT_EQ(font.pixelSize(), 12);
    // The font object names the face that was asked for; QFontInfo names the one the system really
    // uses, which is where a fallback would show.
    const QString face = QFontInfo(font).family();
    EXPECT_TRUE(kSongFaces.contains(face)) << face.toStdString();
    // Every character of every caption is in that face, and each text fits its label whole.
    QStringList labels;
    for (const Captioned& c : kCaptions)
        labels << QString::fromLatin1(c.name);
    for (const char* name : kUnits)
        labels << QString::fromLatin1(name);
    for (const char* name : kMarkers)
        labels << QString::fromLatin1(name);
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const QString& name : std::as_const(labels)) {
        SCOPED_TRACE(name.toStdString());
        const auto* label = form->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        // Whole code points are tested, not UTF-16 units, since a character outside the basic
        // plane takes two units and neither of them is in a font by itself.
        for (const char32_t c : label->text().toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << unsigned(c);
        // Drawn in the label and drawn with room to spare, the text shows the same ink.
        QLabel roomy(label->text());
        // The copy matches the label in font, palette and alignment and differs only in its 40
        // spare pixels each way. It has to fill its own background, because inkOf() measures
        // against that colour.
        roomy.setFont(label->font());
        roomy.setPalette(label->palette());
        roomy.setAutoFillBackground(true);
        roomy.setAlignment(label->alignment());
        roomy.resize(label->width() + 40, label->height() + 40);
        // The cast is needed only because grab() is not a const method.
        const int shown = inkOf(const_cast<QLabel*>(label));
        const int whole = inkOf(&roomy);
        // Without this check a text that draws nothing would pass below, as 0 is at least 97
        // percent of 0.
        EXPECT_GT(whole, 0);
        // Three percent may be missing, as the two drawings can differ at smoothed edges. The
        // integer division rounds down: of 200 pixels 194 must be seen, of 9 pixels 8.
        EXPECT_GE(shown, whole * 97 / 100)
            << "of " << whole << " pixels of text " << shown << " are seen";
    }
    EXPECT_EQ(form->btnLl->text(), QStringLiteral("浏  览"));
    EXPECT_EQ(form->dxButton1->text(), QStringLiteral("添 加"));
}

TEST_F(LayoutTest, EditsAndMemosAreFlatWithTheTooltipColourWhileFocused)
{
    // The limits as they stand with the template loaded. 0 means that no limit is set.
    const std::pair<const char*, int> edits[] = {
        {"edtKtmc", 50},  {"edtSbdw", 50},  {"edtFdbr", 50}, {"edtFddbrdh", 50}, {"edtDwdz", 50},
        {"edtDwdzyb", 8}, {"edtKtfzr", 50}, {"edtZgbm", 50}, {"edtZC", 50},      {"edtZw", 50},
        {"edtZtr", 8},    {"edtSqjf", 8},   {"edtDh", 50},   {"edtEmail", 50},   {"edtAttach", 0},
        {"selfFina", 8},  {"cellphone", 50}};
    for (const auto& [name, limit] : edits) {
        SCOPED_TRACE(name);
        auto* edit = control<TFlatEdit>(name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->ColorFlat(), QColor(Qt::white));
        EXPECT_EQ(edit->ColorFocused(), kInfoBk);
        EXPECT_EQ(edit->ColorBorder(), kSilver);
        // The template gives the design limits, so either way these are the limits.
        EXPECT_EQ(edit->MaxLength(), limit);
    }
    for (TFlatMemo* memo : {form->meXmyjnr, form->meTjcg}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        EXPECT_EQ(memo->ColorFlat(), QColor(Qt::white));
        EXPECT_EQ(memo->ColorFocused(), kInfoBk);
        EXPECT_EQ(memo->ColorBorder(), kSilver);
        EXPECT_EQ(memo->MaxLength(), 2000);
        // Otherwise Tab would put a tab character into the memo and the keyboard could not move on
        // to the next field.
        EXPECT_TRUE(memo->tabChangesFocus());
    }
    EXPECT_EQ(form->dtpTbrq->ColorBorder(), kSilver);

    form->edtKtmc->setFocus(Qt::TabFocusReason);
    // The colour has to change within the focus event itself; no events are processed between the
    // focus call and the check.
    EXPECT_EQ(form->edtKtmc->palette().color(QPalette::Base), kInfoBk);
    form->edtSbdw->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form->edtKtmc->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(LayoutTest, DesignLimitsHoldWithoutATemplate)
{
    // A window opened where there is no template keeps only the limits it sets itself.
    QTemporaryDir empty;
    // Declared before the window and so destroyed after it: the empty folder is in force for the
    // whole life of bare, its constructor included.
    const ScopedOverride atEmpty = OverrideApplicationFolder(empty.path());
    TfrmQuelt bare;
    EXPECT_EQ(bare.edtZtr->MaxLength(), 8);
    EXPECT_EQ(bare.edtSqjf->MaxLength(), 8);
    EXPECT_EQ(bare.selfFina->MaxLength(), 8);
    EXPECT_EQ(bare.cellphone->MaxLength(), 50);
    EXPECT_EQ(bare.edtAttach->MaxLength(), 0);
    // The limit of 50 that this field has in the other test comes from the template; without one
    // the field is left without a limit.
    EXPECT_EQ(bare.edtKtmc->MaxLength(), 0);
}

TEST_F(LayoutTest, GridShapesAndFrameLinesHaveTheirColours)
{
    // The shared line colour is not written down as a number. Shape5 supplies it and the others
    // must match; it only has to differ from white, on which the lines would not be seen.
    const QColor desktop = form->Shape5->PenColor();
    EXPECT_NE(desktop, QColor(Qt::white));
    for (TShape* line : {form->Shape1, form->Shape2, form->Shape4, form->Shape5, form->Shape6,
                         form->Shape7, form->Shape9, form->Shape10, form->Shape11, form->Shape12,
                         form->Shape13, form->Shape14, form->Shape16, form->Shape18, form->Shape19,
                         form->Shape20, form->spLeft, form->spCilent, form->spClient2}) {
        SCOPED_TRACE(line->objectName().toStdString());
        EXPECT_EQ(line->PenColor(), desktop);
        EXPECT_EQ(line->BrushColor(), desktop); // a 2-pixel line is all pen
    }
    // The left frame line is the one exception, with a navy pen.
    EXPECT_EQ(form->Shape3->PenColor(), QColor(0x00, 0x00, 0x80));
    // Pen and brush are the same here, so the bands show no outline.
    for (TShape* band : {form->Shape8, form->spBrush}) {
        EXPECT_EQ(band->PenColor(), kBand);
        EXPECT_EQ(band->BrushColor(), kBand);
    }
}

TEST_F(LayoutTest, SheetFillsTheScrollBoxAndTheFrameLinesHugPanMain)
{
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    // The top 80 pixels of the window stay outside the scroll box, which takes all the rest.
    EXPECT_EQ(box->geometry(), QRect(0, 80, form->width(), form->height() - 80));
    EXPECT_EQ(box->VertRange(), 556);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(box->Content(), form->panMain);

    const QSize visible = box->viewport()->size();
    // The expectations below hold only while the visible area is higher than the range; in a lower
    // window the sheet keeps its 556 pixels and h would be the wrong measure.
    ASSERT_GT(visible.height(), 556);
    const int w = visible.width();
    const int h = visible.height();
    // The layers nest: a margin of 1 and a line of 2 put FlatPanel1 at 3, which takes 6 from each
    // dimension. For h = 600 the bottom line lies at y 597 and FlatPanel1 is 594 high.
    EXPECT_EQ(form->panMain->geometry(), QRect(0, 0, w, h));
    EXPECT_EQ(form->Shape2->geometry(), QRect(1, 1, w - 2, 2));
    EXPECT_EQ(form->Shape4->geometry(), QRect(1, h - 3, w - 2, 2));
    EXPECT_EQ(form->Shape3->geometry(), QRect(1, 3, 2, h - 6));
    EXPECT_EQ(form->Shape1->geometry(), QRect(w - 3, 3, 2, h - 6));
    EXPECT_EQ(form->FlatPanel1->geometry(), QRect(3, 3, w - 6, h - 6));
    // Inside FlatPanel1 another margin of 1 is taken at the top and bottom, hence h - 8. The band
    // covers x 1 to 129, and spLeft follows directly at 130.
    EXPECT_EQ(form->Shape8->geometry(), QRect(1, 1, 129, h - 8));
    EXPECT_EQ(form->spLeft->geometry(), QRect(130, 1, 2, h - 8));
}

TEST_F(LayoutTest, SheetIsAsHighAsTheRangeWhenTheWindowIsLower)
{
    setOuterSize(1001, 400);
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    // The test means something only if the window is really too low for the sheet.
    ASSERT_LT(box->VisibleHeight(), 556);
    // The same nesting as in the high window, now counted from the range: 556 - 6 = 550, 550 - 2 =
    // 548, and the bottom line at 556 - 3 = 553.
    EXPECT_EQ(form->panMain->height(), 556);
    EXPECT_EQ(form->FlatPanel1->height(), 550);
    EXPECT_EQ(form->Shape8->height(), 548);
    EXPECT_EQ(form->Shape4->y(), 553);

    // A position past the end is cut to the last one that still fills the view: with 300 visible
    // pixels, 1000 becomes 256. The sheet itself moves up by that amount.
    box->SetVertPosition(1000);
    EXPECT_EQ(box->VertPosition(), 556 - box->VisibleHeight());
    EXPECT_EQ(form->panMain->y(), -box->VertPosition());
}

TEST_F(LayoutTest, FlatPanel1FollowsPanMainWhateverHeightIsSetOnIt)
{
    const QRect aligned = form->FlatPanel1->geometry();
    // The alignment is restored inside resize() and move(), with no events processed in between,
    // so code that sets a height on the panel cannot leave it out of step with panMain.
    form->FlatPanel1->resize(aligned.width(), aligned.height() + 26);
    EXPECT_EQ(form->FlatPanel1->geometry(), aligned);
    form->FlatPanel1->move(0, 40);
    EXPECT_EQ(form->FlatPanel1->geometry(), aligned);
}

TEST_F(LayoutTest, AddedAttachmentRowsStayInsideTheSheetAndCanBeScrolledTo)
{
    setOuterSize(1001, 400);
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(form->AddAttachRow(QString()));
    // Each added row lengthens the range by 28: three rows give 640, FlatPanel1 634 and Shape8
    // 632. If the range did not grow, the new rows would lie below what can be scrolled to.
    EXPECT_EQ(box->VertRange(), 556 + 3 * 28);
    EXPECT_EQ(form->FlatPanel1->height(), 556 + 3 * 28 - 6);
    EXPECT_EQ(form->Shape8->height(), form->FlatPanel1->height() - 2);

    auto* last = form->FlatPanel1->findChild<QWidget*>(QStringLiteral("edtAttach3"));
    ASSERT_NE(last, nullptr);
    // bottom() is the last pixel row inside the rectangle, not the one after it, so it may equal
    // the panel's height less 1.
    EXPECT_LE(last->geometry().bottom(), form->FlatPanel1->height() - 1);
    // Scrolled to the bottom, the last row lies within the visible area.
    box->SetVertPosition(box->VertRange());
    // The row's place is given in the sheet's coordinates; it is mapped to the viewport because
    // only there can it be compared with what is visible.
    const QRect seen(last->mapTo(box->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(box->viewport()->rect().contains(seen));
}

TEST_F(LayoutTest, CellphoneLiesAboveTheSheetAndLabel30BeneathIt)
{
    const QPoint overCellphone = form->cellphone->geometry().center();
    QWidget* top = form->childAt(overCellphone);
    // childAt() returns the innermost widget at a point, which may be a child of cellphone, so
    // both answers are accepted.
    EXPECT_TRUE(top == form->cellphone || form->cellphone->isAncestorOf(top));
    // cellphone sits over the right-hand column, in the row of its caption.
    const QPoint inSheet = form->FlatPanel1->mapFrom(form.get(), form->cellphone->pos());
    // The two have different parents, so the place is mapped first: x 639 in the window is 634 in
    // the sheet. The limits 209 and 245 are the tops of the rules Shape10 and Shape11, which
    // enclose the row.
    EXPECT_EQ(inSheet.x(), form->edtFddbrdh->x());
    EXPECT_GT(inSheet.y(), 209);
    EXPECT_LT(inSheet.y() + form->cellphone->height(), 245);

    QWidget* overLabel = form->childAt(form->Label30->geometry().center());
    EXPECT_NE(overLabel, form->Label30);
    // Label30 is shown but lies under the scroll box, so the point at its centre belongs to
    // something inside the box.
    EXPECT_TRUE(form->dxDNScrollBox1->isAncestorOf(overLabel));
}

// cellphone lies on the window, not in the sheet; still it keeps to its own row while the
// sheet scrolls, and is drawn only where the sheet is seen, so it never covers another
// field (职称 passes beneath its place) nor the title above the sheet.
TEST_F(LayoutTest, CellphoneKeepsToItsRowWhenTheSheetScrolls)
{
    setOuterSize(1001, 400);
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    const QPoint design = form->cellphone->pos();
    // The row counted in the sheet's own coordinates. It stays the same during scrolling only if
    // cellphone moves in the window by just as much as the sheet does.
    auto rowOfCellphone = [this] {
        return form->FlatPanel1->mapFrom(form.get(), form->cellphone->pos()).y();
    };
    const int row = rowOfCellphone();
    // Each step is larger than the field's height of 19, so the place it had at the start is
    // completely free of it.
    for (const int position : {66, 100, 150}) {
        SCOPED_TRACE(position);
        box->SetVertPosition(position);
        // The box cuts positions that are too large; a shortened one would make the checks below
        // pass for less scrolling than meant.
        ASSERT_EQ(box->VertPosition(), position);
        // Keeping to the row must not be achieved by moving cellphone into the sheet.
        EXPECT_EQ(form->cellphone->parentWidget(), form.get());
        EXPECT_EQ(form->cellphone->x(), design.x());
        EXPECT_EQ(rowOfCellphone(), row);
        // 职称, which the old place now shows, is what the user sees and clicks there.
        EXPECT_NE(form->childAt(QRect(design, form->cellphone->size()).center()), form->cellphone);
    }
    // edtZC stands at y 282 in the sheet, so scrolled by 66 it appears where y 216 was before,
    // between the two rules where cellphone started. A cellphone left behind would cover it.
    box->SetVertPosition(66);
    QWidget* seen =
        form->childAt(form->FlatPanel1->mapTo(form.get(), form->edtZC->geometry().center()));
    EXPECT_TRUE(seen == form->edtZC || form->edtZC->isAncestorOf(seen));

    // Scrolled past its row, nothing of it is drawn above the sheet.
    box->SetVertPosition(230);
    const QRect viewport(box->viewport()->mapTo(form.get(), QPoint(0, 0)), box->viewport()->size());
    // Part of the field must lie above the sheet's visible area, or the loop would have nothing
    // cut off to look at.
    ASSERT_LT(form->cellphone->y(), viewport.top());
    for (int y = form->cellphone->y(); y < form->cellphone->geometry().bottom(); ++y) {
        const QPoint p(form->cellphone->geometry().center().x(), y);
        // Tested for each pixel row: the field is found at a point exactly when that point lies in
        // the visible part of the sheet, so it is neither drawn too far nor cut too early.
        const bool onPhone =
            form->childAt(p) == form->cellphone || form->cellphone->isAncestorOf(form->childAt(p));
        EXPECT_EQ(onPhone, viewport.contains(p)) << y;
    }
}

// The lines drawn in the memo's visible text area.
std::vector<std::pair<int, int>> inkLines(TFlatMemo* memo)
{
    // The viewport excludes the memo's border, which would otherwise be taken for ink.
    return InkLines(memo->viewport());
}

// Whole lines: those not cut by the bottom edge.
int wholeLines(TFlatMemo* memo)
{
    const int bottom = memo->viewport()->height() - 1;
    const auto lines = inkLines(memo);
    // A line whose ink reaches the last pixel row counts as cut, since it may go on below the
    // edge.
    return int(std::count_if(lines.begin(), lines.end(),
                             [bottom](const auto& line) { return line.second < bottom; }));
}

// The first platform's 12-pixel Song face set lines 14 pixels apart: in the memo's client
// area (its height less the one-pixel border) that gives two whole lines in each memo.
// What counts is what is drawn, whichever face stands in for "宋体".
TEST_F(LayoutTest, MemosShowAsManyWholeLinesAsTheirHeightHeldWithASongFace)
{
    for (TFlatMemo* memo : {form->meXmyjnr, form->meTjcg}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        // Four lines are more than either memo can hold, so the bottom edge has a line to cut and
        // the count shows the memo's capacity, not the length of the text.
        memo->SetText(QStringLiteral("国国国\r\n国国国\r\n国国国\r\n国国国"));
        QCoreApplication::processEvents();
        // The lines are measured from the top of the text; a scrolled memo could show part of the
        // first one.
        ASSERT_EQ(memo->verticalScrollBar()->value(), 0);
        const auto lines = inkLines(memo);
        // This has to be fatal because the next check reads lines[1].
        ASSERT_GE(lines.size(), 2u);
        // The distance is taken between the tops of the drawn ink, which can shift by a pixel with
        // the face.
        EXPECT_NEAR(lines[1].first - lines[0].first, 14, 1);
        // With the border's 2 pixels taken off, (42 - 2) / 14 and (39 - 2) / 14 both give 2 in
        // whole numbers.
        EXPECT_EQ(wholeLines(memo), (memo->height() - 2) / 14);
        EXPECT_EQ(wholeLines(memo), 2);
    }
}

// Two lines typed into 提交成果 (Shift+Enter breaks the line; Enter moves on) both stay in
// sight: the first does not scroll away.
TEST_F(LayoutTest, TwoTypedLinesBothStayInSight)
{
    TFlatMemo* memo = form->meTjcg;
    memo->setFocus(Qt::TabFocusReason);
    auto type = [memo](const QString& text) {
        for (const QChar c : text) {
            // Chinese characters have no key of their own, so the event carries the character as
            // text under Key_unknown, and sendEvent() delivers it before the next one is built.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(memo, &press);
        }
    };
    type(QStringLiteral("第一行"));
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("第二行"));
    // The break made by Shift+Enter reads back as CR LF. A failure here means that the lines were
    // not typed as intended, and the measurements below would say nothing.
    ASSERT_EQ(memo->Text(), QStringLiteral("第一行\r\n第二行"));
    QCoreApplication::processEvents();
    // Following the caret to the second line must not scroll the first one out, even by a part of
    // its height.
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    form->edtKtmc->setFocus(); // the caret is no line of text
    EXPECT_EQ(inkLines(memo).size(), 2u);
    EXPECT_EQ(wholeLines(memo), 2);
}

} // namespace
