// The entry sheet: its containers, ruled grid, captions, markers and fields, their tab
// order and key binding, and how the sheet follows the scroll box's size.
#include "mainform/UnitMain.h"

#include "application/FieldTable.h"
#include "base/Errors.h"
#include "base/TextRules.h"

#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FieldNotes.h"
#include "platform/FlatEdit.h"
#include "platform/FlatLook.h"
#include "platform/Memos.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>

#include <functional>
#include <initializer_list>

namespace {

constexpr int kSheetRange = 556; // fixed vertical scroll range of the sheet
constexpr int kFrameInset = 3;   // panMain's 1-pixel border plus a 2-pixel frame line
constexpr int kLine = 2;         // thickness of every frame line and rule

const QColor kBand(0xC5, 0xDA, 0xE0); // 14736069, the shaded caption bands
// clBackground, the desktop colour. Desktops here have no such system colour to ask
// for, so the classic Windows desktop blue stands in for it.
const QColor kDesktop(0x3A, 0x6E, 0xA5);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Captions size themselves to their text in the window's font, "宋体" at 12 pixels: 12
// pixels for each double-byte character, 6 for each ASCII one, 12 high. Computed rather
// than measured, so the layout does not depend on the face that stands in for "宋体".
QSize captionSize(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x80 ? 6 : 12;
    return {width, 12};
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Inside the scroll box the inherited role is the viewport's Base, not Window.
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  const QColor& background, const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(QRect(QPoint(left, top), captionSize(text)));
    label->setContentsMargins(0, 0, 0, 0);
    label->setMargin(0);
    label->setIndent(0);
    label->setFocusPolicy(Qt::NoFocus);
    setBackground(label, background);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel* makeCaption(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    return makeLabel(parent, name, text, left, top, kBand, Qt::black);
}

// The caption of a field, its text from the field table: the field whose sheet caption the
// label is. A label no field names is a table that lost a row, and fails loudly.
QLabel* makeFieldCaption(QWidget* parent, const char* name, int left, int top)
{
    const TField* field = FieldLabelled(QString::fromLatin1(name));
    if (!field)
        throw EQueltError(
            QStringLiteral("字段表中没有以 %1 为标题的字段").arg(QLatin1String(name)));
    return makeCaption(parent, name, field->caption(), left, top);
}

QLabel* makeUnit(QWidget* parent, const char* name, int left, int top)
{
    return makeLabel(parent, name, QStringLiteral("（万元）"), left, top, Qt::white, Qt::black);
}

QLabel* makeMarker(QWidget* parent, const char* name, int left, int top, bool shown = true)
{
    QLabel* marker =
        makeLabel(parent, name, QStringLiteral("*"), left, top, Qt::white, QColor(Qt::red));
    // A required marker is 6 x 12 in any face.
    marker->setGeometry(left, top, 6, 12);
    if (!shown)
        marker->hide();
    return marker;
}

TShape* makeShape(QWidget* parent, const char* name, const QRect& bounds, const QColor& pen,
                  const QColor& brush)
{
    auto* shape = new TShape(parent);
    shape->setObjectName(QLatin1String(name));
    shape->setGeometry(bounds);
    shape->SetPenColor(pen);
    shape->SetBrushColor(brush);
    shape->setFocusPolicy(Qt::NoFocus);
    return shape;
}

// A line of the grid: a 2-pixel rectangle drawn wholly in the pen colour.
TShape* makeLine(QWidget* parent, const char* name, const QRect& bounds,
                 const QColor& colour = kDesktop)
{
    return makeShape(parent, name, bounds, colour, colour);
}

TShape* makeRule(QWidget* parent, const char* name, int left, int top, int width)
{
    return makeLine(parent, name, QRect(left, top, width, kLine));
}

TFlatEdit* makeEdit(QWidget* parent, const char* name, const QRect& bounds, int limit)
{
    auto* edit = new TFlatEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(bounds);
    edit->SetColorFlat(Qt::white);
    edit->SetColorFocused(flatlook::infoBackground());
    edit->SetColorBorder(kSilver);
    edit->SetMaxLength(limit);
    return edit;
}

TFlatMemo* makeMemo(QWidget* parent, const char* name, const QRect& bounds, int limit)
{
    auto* memo = new TFlatMemo(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setGeometry(bounds);
    memo->SetColorFlat(Qt::white);
    memo->SetColorFocused(flatlook::infoBackground());
    memo->SetColorBorder(kSilver);
    memo->SetMaxLength(limit);
    // Tab leaves the memo, as in every other field.
    memo->setTabChangesFocus(true);
    return memo;
}

TdxDNComboBox* makeList(QWidget* parent, const char* name, const QRect& bounds, bool shown = true)
{
    auto* list = new TdxDNComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(bounds);
    if (!shown)
        list->hide();
    return list;
}

TdxButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* button = new TdxButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->move(left, top); // keeps the button's own 73 x 21
    return button;
}

// Keeps the sheet's contents docked to their containers: panMain is the scroll box's content (as
// wide as the visible area, as high as the larger of the visible height and the scroll range); the
// four frame lines hug panMain's 1-pixel border, top and bottom over the full width, left and right
// between them; FlatPanel1 fills the rest; Shape8 runs down FlatPanel1's left edge.
//
// So FlatPanel1's height is always max(visible height, range) - 6. A height set on
// FlatPanel1 directly (the attachment rows ask for 26 more per row) is taken back at
// once; the rows become reachable through the range, which grows by 28 per row.
class TSheetAlign final : public QObject
{
public:
    explicit TSheetAlign(TfrmQuelt* form) : QObject(form), FForm(form)
    {
        FForm->panMain->installEventFilter(this);
        FForm->FlatPanel1->installEventFilter(this);
    }

    void alignAll()
    {
        const int w = FForm->panMain->width();
        const int h = FForm->panMain->height();
        FForm->Shape2->setGeometry(1, 1, w - 2, kLine);
        FForm->Shape4->setGeometry(1, h - 1 - kLine, w - 2, kLine);
        FForm->Shape3->setGeometry(1, kFrameInset, kLine, h - 2 * kFrameInset);
        FForm->Shape1->setGeometry(w - 1 - kLine, kFrameInset, kLine, h - 2 * kFrameInset);
        FForm->FlatPanel1->setGeometry(kFrameInset, kFrameInset, w - 2 * kFrameInset,
                                       h - 2 * kFrameInset);
        alignBand();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // panMain changed size, or someone moved or sized FlatPanel1: dock again.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
            (watched == FForm->panMain || watched == FForm->FlatPanel1))
            alignAll();
        return false;
    }

private:
    void alignBand() { FForm->Shape8->setGeometry(1, 1, 129, FForm->FlatPanel1->height() - 2); }

    TfrmQuelt* FForm;
};

// The wheel scrolls the sheet only while the focus is in it: a wheel step belongs to the
// focused control and its parents, so with the focus in cellphone (which lies on the
// window, not in the sheet) the sheet stays where it is.
class TWheelGate final : public QObject
{
public:
    explicit TWheelGate(TdxDNScrollBox* box) : QObject(box), FBox(box)
    {
        // Installed after the box's own filters, so this one runs first.
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
        box->verticalScrollBar()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        QWidget* focus = QApplication::focusWidget();
        const bool inSheet = focus && (focus == FBox || FBox->isAncestorOf(focus));
        if (inSheet)
            return false;
        event->accept();
        return true;
    }

private:
    TdxDNScrollBox* FBox;
};

// Tab and Shift+Tab leave the control for the next or previous one of the tab order.
// Qt's date edit spends them on its date sections first; here the date picker passes
// them on like every other field.
class TTabLeaves final : public QObject
{
public:
    TTabLeaves(QWidget* control, std::function<void(bool)> move)
        : QObject(control), FMove(std::move(move))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            FMove(key->key() == Qt::Key_Tab && !shift);
            return true;
        }
        return false;
    }

private:
    std::function<void(bool)> FMove;
};

} // namespace

void TfrmQuelt::CreateSheet()
{
    // --- containers ---
    dxDNScrollBox1 = new TdxDNScrollBox(this);
    dxDNScrollBox1->setObjectName(QStringLiteral("dxDNScrollBox1"));
    dxDNScrollBox1->setGeometry(0, 80, 993, 570);
    dxDNScrollBox1->setFocusPolicy(Qt::NoFocus);
    dxDNScrollBox1->SetVertRange(kSheetRange);

    panMain = new TFlatPanel;
    panMain->setObjectName(QStringLiteral("panMain"));
    panMain->SetColor(Qt::white);
    panMain->SetColorHighLight(Qt::white);
    panMain->SetColorShadow(Qt::white);
    panMain->resize(989, 566);
    dxDNScrollBox1->SetContent(panMain);

    // The frame lines lie on panMain beneath FlatPanel1; TSheetAlign sizes them.
    Shape2 = makeLine(panMain, "Shape2", QRect(1, 1, 987, kLine));
    Shape4 = makeLine(panMain, "Shape4", QRect(1, 563, 987, kLine));
    Shape1 = makeLine(panMain, "Shape1", QRect(986, 3, kLine, 560));
    Shape3 = makeLine(panMain, "Shape3", QRect(1, 3, kLine, 560), kNavy);

    FlatPanel1 = new TFlatPanel(panMain);
    FlatPanel1->setObjectName(QStringLiteral("FlatPanel1"));
    FlatPanel1->SetColor(Qt::white);
    FlatPanel1->SetColorHighLight(Qt::white);
    FlatPanel1->SetColorShadow(Qt::white);
    FlatPanel1->setGeometry(3, 3, 983, 560);
    QWidget* sheet = FlatPanel1;

    // --- bands and grid; created first so that every caption and field lies above ---
    Shape8 = makeShape(sheet, "Shape8", QRect(1, 1, 129, 558), kBand, kBand);
    spBrush = makeShape(sheet, "spBrush", QRect(444, 65, 130, 332), kBand, kBand);
    spLeft = makeLine(sheet, "spLeft", QRect(130, -3, kLine, 861));
    spCilent = makeLine(sheet, "spCilent", QRect(442, 65, kLine, 332));
    spClient2 = makeLine(sheet, "spClient2", QRect(572, 65, kLine, 331));
    Shape5 = makeRule(sheet, "Shape5", -5, 65, 2000);
    Shape7 = makeRule(sheet, "Shape7", -1144, 101, 3000);
    Shape6 = makeRule(sheet, "Shape6", -1144, 137, 3000);
    Shape9 = makeRule(sheet, "Shape9", -1144, 173, 3000);
    Shape10 = makeRule(sheet, "Shape10", -1144, 209, 3000);
    Shape11 = makeRule(sheet, "Shape11", -1144, 245, 3000);
    Shape18 = makeRule(sheet, "Shape18", -1730, 276, 3000);
    Shape19 = makeRule(sheet, "Shape19", -1730, 304, 3000);
    Shape12 = makeRule(sheet, "Shape12", -1144, 336, 3000);
    Shape20 = makeRule(sheet, "Shape20", -1730, 364, 3000);
    Shape13 = makeRule(sheet, "Shape13", -100, 396, 3000);
    Shape14 = makeRule(sheet, "Shape14", -100, 447, 3000);
    Shape16 = makeRule(sheet, "Shape16", -100, 497, 3000);

    // --- captions of the left band ---
    Label1 = makeFieldCaption(sheet, "Label1", 32, 33);
    Label3 = makeFieldCaption(sheet, "Label3", 30, 77);
    lbSbdw = makeFieldCaption(sheet, "lbSbdw", 31, 114);
    Label7 = makeFieldCaption(sheet, "Label7", 30, 150);
    Label5 = makeFieldCaption(sheet, "Label5", 30, 187);
    Label9 = makeFieldCaption(sheet, "Label9", 29, 222);
    Label17 = makeFieldCaption(sheet, "Label17", 30, 257);
    lbzw = makeFieldCaption(sheet, "lbzw", 30, 286);
    Label32 = makeFieldCaption(sheet, "Label32", 31, 315);
    Label15 = makeFieldCaption(sheet, "Label15", 28, 345);
    Label33 = makeFieldCaption(sheet, "Label33", 27, 375);
    Label13 = makeFieldCaption(sheet, "Label13", 19, 412);
    Label37 = makeCaption(sheet, "Label37", QStringLiteral("（字数在1000字以内）"), 4, 427);
    Label14 = makeFieldCaption(sheet, "Label14", 27, 466);
    Label20 = makeFieldCaption(sheet, "Label20", 26, 509);

    // The sub-category list's own caption, for screen readers: no room on the screen, where
    // the category's caption stands for both lists.
    QLabel* subCategoryCaption = makeFieldCaption(sheet, "lbKtlb2", 142, 39);
    subCategoryCaption->resize(0, 0);

    // --- captions of the middle band ---
    lbdwdzyb = makeFieldCaption(sheet, "lbdwdzyb", 463, 78);
    Label4 = makeFieldCaption(sheet, "Label4", 461, 112);
    lbzgbm = makeFieldCaption(sheet, "lbzgbm", 463, 151);
    lbfddbrdh = makeFieldCaption(sheet, "lbfddbrdh", 462, 187);
    Label31 = makeFieldCaption(sheet, "Label31", 467, 221);
    lbEmail = makeFieldCaption(sheet, "lbEmail", 467, 256);
    Label11 = makeFieldCaption(sheet, "Label11", 471, 285);
    lbsqjf = makeFieldCaption(sheet, "lbsqjf", 462, 346);
    Label19 = makeFieldCaption(sheet, "Label19", 463, 376);
    lbItemLevel = makeFieldCaption(sheet, "lbItemLevel", 935, 28);
    lbItemLevel->hide();

    // --- unit labels of the amounts ---
    Label25 = makeUnit(sheet, "Label25", 380, 345);
    lbDw = makeUnit(sheet, "lbDw", 817, 345);
    Label34 = makeUnit(sheet, "Label34", 379, 375);

    // --- required markers ---
    Label23 = makeMarker(sheet, "Label23", 365, 12);
    Label24 = makeMarker(sheet, "Label24", 476, 43);
    lbItemLevel1 = makeMarker(sheet, "lbItemLevel1", 1084, 24, false);
    Label6 = makeMarker(sheet, "Label6", 430, 77);
    lbFddbrdh1 = makeMarker(sheet, "lbFddbrdh1", 866, 76);
    lbSbdw1 = makeMarker(sheet, "lbSbdw1", 430, 113);
    Label40 = makeMarker(sheet, "Label40", 674, 115);
    Label8 = makeMarker(sheet, "Label8", 430, 150);
    lbZgbm1 = makeMarker(sheet, "lbZgbm1", 869, 150);
    Label10 = makeMarker(sheet, "Label10", 430, 187);
    lbDwdzyb1 = makeMarker(sheet, "lbDwdzyb1", 868, 186);
    Label12 = makeMarker(sheet, "Label12", 430, 222);
    Label28 = makeMarker(sheet, "Label28", 869, 223);
    Label27 = makeMarker(sheet, "Label27", 429, 257);
    Label2 = makeMarker(sheet, "Label2", 869, 256);
    lbZw1 = makeMarker(sheet, "lbZw1", 428, 286);
    Label16 = makeMarker(sheet, "Label16", 870, 284);
    Label29 = makeMarker(sheet, "Label29", 261, 315);
    Label22 = makeMarker(sheet, "Label22", 429, 345);
    lbSqjf1 = makeMarker(sheet, "lbSqjf1", 869, 345);
    Label35 = makeMarker(sheet, "Label35", 428, 375);
    Label18 = makeMarker(sheet, "Label18", 853, 417);
    Label21 = makeMarker(sheet, "Label21", 852, 467);
    Label26 = makeMarker(sheet, "Label26", 885, 11, false);
    Label36 = makeMarker(sheet, "Label36", 886, 43, false);

    // --- input controls, in their tab order ---
    cbKtlb1 = makeList(sheet, "cbKtlb1", QRect(142, 8, 219, 20));
    cbktlb2 = makeList(sheet, "cbktlb2", QRect(142, 39, 332, 20));
    cbktlb3 = makeList(sheet, "cbktlb3", QRect(754, 8, 128, 20), false);
    cbktlb4 = makeList(sheet, "cbktlb4", QRect(755, 39, 128, 20), false);
    edtKtmc = makeEdit(sheet, "edtKtmc", QRect(144, 74, 281, 19), 50);
    edtSbdw = makeEdit(sheet, "edtSbdw", QRect(143, 110, 282, 19), 50);
    edtFdbr = makeEdit(sheet, "edtFdbr", QRect(144, 182, 281, 19), 50);
    edtFddbrdh = makeEdit(sheet, "edtFddbrdh", QRect(585, 183, 277, 19), 50);
    edtDwdz = makeEdit(sheet, "edtDwdz", QRect(144, 146, 281, 20), 50);
    edtDwdzyb = makeEdit(sheet, "edtDwdzyb", QRect(585, 73, 277, 19), 8);
    edtKtfzr = makeEdit(sheet, "edtKtfzr", QRect(143, 219, 281, 19), 50);
    edtZgbm = makeEdit(sheet, "edtZgbm", QRect(585, 147, 277, 19), 50);
    edtZC = makeEdit(sheet, "edtZC", QRect(585, 282, 277, 19), 50);
    edtZw = makeEdit(sheet, "edtZw", QRect(144, 282, 277, 19), 50);
    meXmyjnr = makeMemo(sheet, "meXmyjnr", QRect(141, 402, 706, 42), 2000);
    meTjcg = makeMemo(sheet, "meTjcg", QRect(141, 454, 706, 39), 2000);
    // Each memo's count beside it, right of its required marker.
    for (auto [count, memo, name] : {std::tuple{&lbXmyjnrCount, meXmyjnr, "lbXmyjnrCount"},
                                     std::tuple{&lbTjcgCount, meTjcg, "lbTjcgCount"}}) {
        *count = new TMemoCount(memo, sheet);
        (*count)->setObjectName(QLatin1String(name));
        (*count)->setGeometry(864, memo->y() + 2, 112, memo->height() - 4);
        setBackground(*count, Qt::white);
    }
    edtZtr = makeEdit(sheet, "edtZtr", QRect(142, 342, 235, 19), 8);
    edtSqjf = makeEdit(sheet, "edtSqjf", QRect(585, 342, 231, 19), 8);
    edtDh = makeEdit(sheet, "edtDh", QRect(142, 254, 281, 19), 50);
    edtEmail = makeEdit(sheet, "edtEmail", QRect(585, 253, 277, 19), 50);
    btnLl = makeButton(sheet, "btnLl", QStringLiteral("浏  览"), 705, 504);
    edtAttach = makeEdit(sheet, "edtAttach", QRect(141, 505, 559, 22), 0);
    // Each row ends in its remove button, in one column; adding a row ends the first.
    btnAttachDel = makeButton(sheet, "btnAttachDel", QStringLiteral("删 除"), 777, 504);
    dxButton1 = makeButton(sheet, "dxButton1", QStringLiteral("添 加"), 849, 504);

    dtpTbrq = new TFlatDateTimePicker(sheet);
    dtpTbrq->setObjectName(QStringLiteral("dtpTbrq"));
    dtpTbrq->setGeometry(585, 372, 186, 20);
    dtpTbrq->SetColorBorder(kSilver);
    new TTabLeaves(dtpTbrq, [this](bool forward) { focusNextPrevChild(forward); });

    cbKtlbAll = makeList(sheet, "cbKtlbAll", QRect(376, 8, 145, 20), false);
    cbKtlbAll->SetEditable(true);
    cbItemLevel = makeList(sheet, "cbItemLevel", QRect(995, 20, 84, 20), false);
    CityName = makeList(sheet, "CityName", QRect(584, 110, 86, 20));
    CountryName = makeList(sheet, "CountryName", QRect(680, 110, 86, 20), false);
    selfFina = makeEdit(sheet, "selfFina", QRect(141, 372, 235, 19), 8);
    schoolrecordcomb = makeList(sheet, "schoolrecordcomb", QRect(144, 310, 113, 20));

    // --- the two controls on the window itself ---
    // cellphone stands over the sheet and does not scroll with it.
    cellphone = makeEdit(this, "cellphone", QRect(589, 301, 277, 19), 50);
    cellphone->raise();
    // Label30 lies beneath the sheet, which always covers it.
    Label30 = makeCaption(this, "Label30", FieldOf(u"priPhone").caption(), 33, 375);
    Label30->lower();

    // --- focus ---
    // The sheet's fields, then cellphone; Qt's chain is a ring, so Tab from cellphone
    // comes back to cbKtlb1 and Shift+Tab from cbKtlb1 goes to cellphone. Hidden
    // controls keep their places and are skipped. Attachment rows are inserted before
    // cellphone when they are added.
    const std::initializer_list<QWidget*> tabOrder = {
        cbKtlb1,     cbktlb2,   cbktlb3,          cbktlb4,  edtKtmc,   edtSbdw,     edtFdbr,
        edtFddbrdh,  edtDwdz,   edtDwdzyb,        edtKtfzr, edtZgbm,   edtZC,       edtZw,
        meXmyjnr,    meTjcg,    edtZtr,           edtSqjf,  edtDh,     edtEmail,    btnLl,
        edtAttach,   dxButton1, btnAttachDel,     dtpTbrq,  cbKtlbAll, cbItemLevel, CityName,
        CountryName, selfFina,  schoolrecordcomb, cellphone};
    QWidget* previous = nullptr;
    for (QWidget* control : tabOrder) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    // Nothing of the frame takes the focus, the toolbar's overflow button included.
    for (QWidget* child : ToolBar1->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);

    // --- Enter, Up, Down and Space through the base form ---
    for (QWidget* control : std::initializer_list<QWidget*>{
             cbKtlb1,    cbktlb2, cbktlb3,   cbktlb4,   cbItemLevel, edtKtmc,   edtSbdw,  edtFdbr,
             edtFddbrdh, edtDwdz, edtDwdzyb, edtKtfzr,  edtZgbm,     edtZC,     edtZw,    edtZtr,
             edtSqjf,    edtDh,   edtEmail,  edtAttach, selfFina,    cellphone, meXmyjnr, meTjcg})
        BindSenderKeyDown(control);

    // --- what a screen reader says: each field by its title, labelled by its caption ---
    for (const TField& field : Fields()) {
        QWidget* control = findChild<QWidget*>(field.control());
        if (!control)
            continue; // the field controls report it
        control->setAccessibleName(field.title());
        if (field.Required)
            control->setAccessibleDescription(QStringLiteral("必填"));
        // A list's name on Linux is its current item; the relation names it instead.
        if (auto* label = field.Label ? findChild<QLabel*>(field.label()) : nullptr)
            label->setBuddy(control);
    }
    for (TdxButton* button : {btnLl, btnAttachDel, dxButton1})
        button->setAccessibleName(WithoutBlanks(button->text()));
    for (TdxButton* button : {btnLl, btnAttachDel})
        button->setAccessibleDescription(FieldOf(u"attach").title());
    // A memo's count is read as what it says, described by the memo it counts.
    for (QLabel* count : {lbXmyjnrCount, lbTjcgCount})
        count->setAccessibleDescription(
            (count == lbXmyjnrCount ? meXmyjnr : meTjcg)->accessibleName());

    new TWheelGate(dxDNScrollBox1);
    (new TSheetAlign(this))->alignAll();
}
