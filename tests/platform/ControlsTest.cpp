/*
 * Checks the look and the basic behaviour of small widgets: shapes, panels, buttons, date pickers
 * and the list view, and then the font substitutions. Looks are tested by grabbing a widget into
 * an image and reading single pixels, so the expected coordinates follow from the sizes set just
 * before. Tests of focus, keys or the wheel first show an active window and then give the focus to
 * one child.
 */
#include "WidgetHelpers.h"
#include "fonts/Fonts.h"
#include "platform/Buttons.h"
#include "platform/DateTimePicker.h"
#include "platform/Panels.h"
#include "platform/Shape.h"
#include "platform/Views.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

TEST(ShapeTest, OutlineOfPenWidthInsideFilledWithBrush)
{
    TShape shape;
    EXPECT_EQ(shape.PenWidth(), 1);
    EXPECT_EQ(shape.BrushColor(), QColor(Qt::white));
    shape.resize(20, 10);
    shape.SetPenColor(QColor(0x00, 0x00, 0x80));
    shape.SetPenWidth(2);
    shape.SetBrushColor(QColor(0xC5, 0xDA, 0xE0));
    const QImage image = shape.grab().toImage();
    // With 20 x 10 pixels and a pen of 2, the outline covers columns 0-1 and 18-19 and rows 0-1
    // and 8-9. The brush is left with columns 2-17 and rows 2-7, whose opposite corners are read
    // below.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(19, 9), QPoint(18, 8), QPoint(10, 1)})
        EXPECT_EQ(image.pixelColor(p), QColor(0x00, 0x00, 0x80)) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0xC5, 0xDA, 0xE0));
    EXPECT_EQ(image.pixelColor(17, 7), QColor(0xC5, 0xDA, 0xE0));
}

TEST(ShapeTest, ThinLineIsAllPen)
{
    TShape line;
    // The height equals the pen width, so the outline leaves no row for the brush.
    line.resize(50, 2);
    line.SetPenColor(Qt::red);
    line.SetPenWidth(2);
    const QImage image = line.grab().toImage();
    EXPECT_EQ(image.pixelColor(25, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(25, 1), QColor(Qt::red));
}

TEST(ShapeTest, MouseGoesToWhatLiesBeneath)
{
    TShape shape;
    // With this attribute Qt delivers mouse events as if the shape were not there, so a frame
    // drawn over other controls does not block them.
    EXPECT_TRUE(shape.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(FlatPanelTest, BevelInHighlightAndShadowColours)
{
    QWidget parent;
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(60, 60);
    auto* panel = new TFlatPanel(&parent);
    panel->setGeometry(5, 5, 40, 30);
    panel->SetColorHighLight(Qt::green);
    panel->SetColorShadow(Qt::blue);
    // Grabs the parent, not the panel: a panel without a colour lets the parent's white through.
    // Coordinates are therefore the parent's, and the panel covers columns 5-44 and rows 5-34.
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(20, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(5, 20), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(44, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20, 34), QColor(Qt::blue));
    // Without a colour of its own the panel shows its parent's.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));

    panel->SetColor(QColor(239, 233, 224));
    EXPECT_EQ(parent.grab().toImage().pixelColor(20, 20), QColor(239, 233, 224));
}

TEST(ButtonsTest, DefaultSizesAndFocus)
{
    TdxButton dx("浏  览");
    TXpButton xp;
    // Nothing has resized or shown the buttons yet, so these are the sizes they are created with.
    EXPECT_EQ(dx.size(), QSize(73, 21));
    EXPECT_EQ(xp.size(), QSize(75, 25));
    EXPECT_EQ(dx.text(), "浏  览");
    EXPECT_EQ(dx.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(xp.focusPolicy(), Qt::StrongFocus);
}

TEST(ButtonsTest, EnterClicksTheFocusedButton)
{
    QWidget window;
    auto* button = new TdxButton("添 加", &window);
    showActive(&window);
    button->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Outside a dialog, Qt's own push button by default answers Space but not Return; here both
    // keys must click.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}

TEST(DateTimePickerTest, ShortDateWithCalendarAndTimeKept)
{
    TFlatDateTimePicker picker;
    EXPECT_EQ(picker.displayFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
    EXPECT_TRUE(picker.calendarPopup());
    picker.SetDateTime(QDateTime(QDate(2020, 5, 6), QTime(13, 14, 15)));
    // Replaces the date alone: 13:14:15 from the line before must survive, though the text shows
    // no time.
    picker.SetDate(QDate(2021, 1, 2));
    EXPECT_EQ(picker.DateTime(), QDateTime(QDate(2021, 1, 2), QTime(13, 14, 15)));
    EXPECT_EQ(picker.text(), QLocale::system().toString(QDate(2021, 1, 2), QLocale::ShortFormat));
}

TEST(DateTimePickerTest, OnlyTheFocusedPickerTakesTheWheel)
{
    QWidget window;
    auto* picker = new TFlatDateTimePicker(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    const WheelCounter parent(&window);
    showActive(&window);
    other->setFocus();
    const QDate date(2021, 1, 2);
    picker->SetDate(date);

    turnWheel(picker, -120);
    EXPECT_EQ(picker->Date(), date);
    EXPECT_EQ(parent.count, 1);
    EXPECT_TRUE(other->hasFocus());

    picker->setFocus();
    turnWheel(picker, -120);
    // Only a difference is checked, because the part that a notch changes, day, month or year,
    // depends on the order in the system's short date format.
    EXPECT_NE(picker->Date(), date);
    EXPECT_EQ(parent.count, 1);
}

TEST(ListViewTest, ReportStyle)
{
    TListView view;
    EXPECT_FALSE(view.rootIsDecorated());
    EXPECT_TRUE(view.uniformRowHeights());
}

// The note of an empty list is drawn while it has no rows, and gives way to the first one.
TEST(ListViewTest, EmptyTextShowsOnlyWhileThereAreNoRows)
{
    TListView view;
    view.setColumnCount(1);
    view.resize(240, 120);
    // Counts the pixels in the middle third of the rows that differ from the background. The first
    // list row is drawn at the top, above this band, so it adds no ink of its own.
    const auto inkInMiddle = [&view] {
        const QImage image = view.viewport()->grab().toImage();
        const QColor base = view.palette().color(QPalette::Base);
        int ink = 0;
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixelColor(x, y) != base;
        return ink;
    };
    showActive(&view);
    EXPECT_EQ(inkInMiddle(), 0);
    view.SetEmptyText(QStringLiteral("没有需要选择的文件！"));
    // A loose lower bound, as the exact number of pixels depends on the font.
    EXPECT_GT(inkInMiddle(), 20);
    // The view given to the constructor takes the item in and deletes it later.
    new QTreeWidgetItem(&view, {QStringLiteral("/d/a.xml")});
    EXPECT_EQ(inkInMiddle(), 0);
}

TEST(FontsTest, ChineseNamesReachInstalledFaces)
{
    installChineseFontSubstitutions();
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"宋体", "楷体_GB2312"}) {
        const QStringList substitutes = QFont::substitutes(QString::fromUtf8(name));
        // Stops here on an empty list, since first() below needs an element.
        ASSERT_FALSE(substitutes.isEmpty()) << name;
        EXPECT_TRUE(families.contains(substitutes.first(), Qt::CaseInsensitive)) << name;
        QFont font(QString::fromUtf8(name));
        font.setPixelSize(12);
        // QFontInfo reports the face really used after matching, whereas QFont would only repeat
        // the name asked for.
        EXPECT_EQ(QFontInfo(font).family().toLower(), substitutes.first().toLower()) << name;
    }
    // The Kai face, where one is installed, comes before any Song face.
    if (families.contains("AR PL UKai CN")) {
        EXPECT_EQ(QFont::substitutes("楷体_GB2312").first().toLower(), "ar pl ukai cn");
    }
}

} // namespace
