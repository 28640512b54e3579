// Resize: the title stays centred and the right-hand half of the sheet is placed again
// from the window's outer width. Only Left values change, and spLeft's Top and Height.
#include "mainform/UnitMain.h"

#include "mainform/rules/WindowPlace.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Shape.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

#include <cmath>
#include <initializer_list>

namespace {

void setLeft(QWidget* control, int left)
{
    control->move(left, control->y());
}

int right(const QWidget* control)
{
    return control->x() + control->width();
}

} // namespace

void TfrmQuelt::FormResize()
{
    // The frame resizes the window before the sheet exists.
    if (!lbTitle || !spCilent || !cellphone)
        return;

    // Outer width, frame included. Halving truncates toward zero, as integer division does.
    const int W = frameGeometry().width();
    FLaidOutWidth = W;

    setLeft(lbTitle, (W - lbTitle->width()) / 2);        // 1
    setLeft(spCilent, (W - spCilent->width()) / 2 - 10); // 2
    setLeft(lbdwdzyb, spCilent->x() + 21);               // 3
    for (QWidget* caption : {lbfddbrdh, lbzgbm, lbsqjf, lbEmail, lbItemLevel})
        setLeft(caption, lbdwdzyb->x());     // 4
    setLeft(spClient2, lbdwdzyb->x() + 110); // 5
    setLeft(edtDwdzyb, spClient2->x() + 14); // 6
    for (QWidget* field :
         std::initializer_list<QWidget*>{edtFddbrdh, edtSqjf, edtEmail, cbItemLevel})
        setLeft(field, edtDwdzyb->x());            // 7
    setLeft(lbFddbrdh1, right(edtFddbrdh) + 5);    // 8
    setLeft(lbDwdzyb1, right(edtDwdzyb) + 5);      // 9
    setLeft(lbZw1, right(edtZw) + 5);              // 10
    setLeft(lbDw, right(edtSqjf) + 5);             // 11
    setLeft(lbSqjf1, right(lbDw));                 // 12
    setLeft(lbItemLevel1, right(cbItemLevel) + 5); // 13
    setLeft(spBrush, spCilent->x() + 2);           // 14
    setLeft(CityName, edtDwdzyb->x());             // 15
    setLeft(Label40, right(CityName) + 2);         // 16
    setLeft(Label4, lbdwdzyb->x());                // 17
    setLeft(Label2, right(edtEmail) + 5);          // 18
    setLeft(Label29, right(schoolrecordcomb) + 5); // 19
    setLeft(Label19, lbdwdzyb->x());               // 20
    setLeft(dtpTbrq, edtDwdzyb->x());              // 21
    setLeft(edtZgbm, CityName->x());               // 23
    setLeft(lbZgbm1, right(edtZgbm) + 5);          // 24
    setLeft(Label31, lbzgbm->x());                 // 25
    // cellphone lies on the window, so this Left is in the window's coordinates (those of
    // the unscrolled window: it moves the window's scrolling extent too).
    FCellphoneLeft = edtFddbrdh->x() + 5; // 26
    LayoutWindow();
    // ...and Label28, on FlatPanel1, takes that window-based value as it is.
    setLeft(Label28, FCellphoneLeft + cellphone->width() + 1); // 27
    setLeft(Label11, Label31->x());                            // 28
    setLeft(edtZC, edtDwdzyb->x());                            // 29
    setLeft(Label16, right(edtZC) + 5);                        // 30
    // 22 last: laying the window out again (26) may have changed the band's height.
    spLeft->setGeometry(spLeft->x(), Shape8->y(), spLeft->width(), Shape8->height());
}

QRect TfrmQuelt::OpeningFrame()
{
    const QRect design(178, 237, 1001, 685);
    QScreen* screen = QGuiApplication::screenAt(design.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FitIntoArea(design, screen->availableGeometry()) : design;
}

void TfrmQuelt::ApplyOpeningFrame()
{
    if (FOpeningSizeApplied || !isVisible())
        return;
    // The frame is the window manager's: known only once it has framed the window
    // (at once on some platforms, a little after the first show under X11).
    QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    FOpeningSizeApplied = true;
    // At a fractional scale the frame is rounded to whole pixels of ours; a pixel of
    // slack keeps the frame's last screen pixel inside the area.
    const qreal ratio = devicePixelRatioF();
    if (ratio != std::floor(ratio))
        frame += QSize(1, 1);
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Place and size count the frame: the outer rectangle is the opening one.
    const QRect outer = OpeningFrame();
    move(outer.topLeft());
    resize(outer.size() - frame);
}

void TfrmQuelt::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    ApplyOpeningFrame();
    // The first resize reaches the window before its children have their sizes, so the
    // left band's height is only known now; lay out again before the first paint.
    FormResize();
}

void TfrmQuelt::moveEvent(QMoveEvent* event)
{
    TBaseForm::moveEvent(event);
    ApplyOpeningFrame();
    // A frame that arrives or changes alters the outer width without a resize.
    if (cellphone && frameGeometry().width() != FLaidOutWidth)
        FormResize();
}
