// The window's own scrolling. Two controls lie on the window itself, cellphone and
// Label30; while the client area is lower than Label30's bottom or narrower than
// cellphone's right edge, the window shows scroll bars and its whole content (toolbar,
// title, sheet and those two) scrolls as one page, at least as large as the client area.
#include "mainform/UnitMain.h"

#include "platform/FlatEdit.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kToolBarHeight = 39;
constexpr int kTitleHeight = 41;
constexpr int kSheetTop = kToolBarHeight + kTitleHeight;
constexpr int kCellphoneTop = 301; // on the unscrolled window, with the sheet at its top
constexpr QPoint kLabel30(33, 375);

QScrollBar* makeBar(QWidget* window, Qt::Orientation orientation, const char* name)
{
    auto* bar = new QScrollBar(orientation, window);
    bar->setObjectName(QLatin1String(name));
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(8);
    bar->hide();
    return bar;
}

} // namespace

void TfrmQuelt::BindWindowScrolling()
{
    HorzScrollBar = makeBar(this, Qt::Horizontal, "HorzScrollBar");
    VertScrollBar = makeBar(this, Qt::Vertical, "VertScrollBar");
    connect(HorzScrollBar, &QScrollBar::valueChanged, this, &TfrmQuelt::LayoutWindow);
    connect(VertScrollBar, &QScrollBar::valueChanged, this, &TfrmQuelt::LayoutWindow);
    // cellphone keeps to its row while the sheet scrolls beneath it.
    connect(dxDNScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmQuelt::PlaceCellphone);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now))
            ScrollWindowInView(now);
    });
}

void TfrmQuelt::LayoutWindow()
{
    if (!HorzScrollBar || !dxDNScrollBox1 || !cellphone || !Label30)
        return;
    // The extent of what lies on the window itself; the toolbar, the title and the sheet
    // fill whatever the page is.
    const QRect phone(FCellphoneLeft, kCellphoneTop, cellphone->width(), cellphone->height());
    const QRect label(kLabel30, Label30->size());
    const int rangeW = std::max(phone.right(), label.right()) + 1;
    const int rangeH = std::max(phone.bottom(), label.bottom()) + 1;

    // A bar takes room from the client area, which may call for the other one.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int viewW = width();
    int viewH = height();
    bool horz = viewW < rangeW;
    if (horz)
        viewH -= extent;
    const bool vert = viewH < rangeH;
    if (vert) {
        viewW -= extent;
        if (!horz && viewW < rangeW) {
            horz = true;
            viewH -= extent;
        }
    }
    viewW = std::max(0, viewW);
    viewH = std::max(0, viewH);

    const QSignalBlocker blockH(HorzScrollBar);
    const QSignalBlocker blockV(VertScrollBar);
    HorzScrollBar->setRange(0, horz ? rangeW - viewW : 0);
    HorzScrollBar->setPageStep(std::max(1, viewW));
    HorzScrollBar->setGeometry(0, viewH, viewW, extent);
    HorzScrollBar->setVisible(horz);
    VertScrollBar->setRange(0, vert ? rangeH - viewH : 0);
    VertScrollBar->setPageStep(std::max(1, viewH));
    VertScrollBar->setGeometry(viewW, 0, extent, viewH);
    VertScrollBar->setVisible(vert);

    const int x = -HorzScrollBar->value();
    const int y = -VertScrollBar->value();
    const int pageW = std::max(viewW, rangeW);
    const int pageH = std::max(viewH, rangeH);
    ToolBar1->setGeometry(x, y, pageW, kToolBarHeight);
    panTitle->setGeometry(x, y + kToolBarHeight, pageW, kTitleHeight);
    dxDNScrollBox1->setGeometry(x, y + kSheetTop, pageW, pageH - kSheetTop);
    Label30->move(kLabel30 + QPoint(x, y));
    PlaceCellphone();
    HorzScrollBar->raise();
    VertScrollBar->raise();
}

void TfrmQuelt::PlaceCellphone()
{
    if (!cellphone || !dxDNScrollBox1 || !HorzScrollBar)
        return;
    // Over its own row: the sheet's scroll position moves it with the row it belongs to.
    cellphone->move(FCellphoneLeft - HorzScrollBar->value(),
                    kCellphoneTop - VertScrollBar->value() - dxDNScrollBox1->VertPosition());
    // It lies on the window, above the sheet: drawn only over the part of the sheet that
    // is seen, never over the title, the toolbar or the sheet's frame and scroll bar.
    const QWidget* viewport = dxDNScrollBox1->viewport();
    const QRect seen(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
    const QRect shown = seen.intersected(cellphone->geometry());
    if (shown == cellphone->geometry())
        cellphone->clearMask();
    else if (shown.isEmpty())
        cellphone->setMask(QRegion(-1, -1, 1, 1)); // an empty region would clear the mask
    else
        cellphone->setMask(QRegion(shown.translated(-cellphone->pos())));
}

void TfrmQuelt::ScrollWindowInView(QWidget* control)
{
    if (!HorzScrollBar || !dxDNScrollBox1)
        return;
    if (control == cellphone) {
        // Its row of the sheet first, so that it shows whole.
        const int row = kCellphoneTop - kSheetTop - dxDNScrollBox1->frameWidth();
        const int visible = dxDNScrollBox1->VisibleHeight();
        const int position = dxDNScrollBox1->VertPosition();
        dxDNScrollBox1->SetVertPosition(
            std::clamp(position, std::min(row, row + cellphone->height() - visible), row));
    }
    // Then the window, as little as needed.
    const QRect r(control->mapTo(this, QPoint(0, 0)), control->size());
    const int viewW = HorzScrollBar->isVisible() ? HorzScrollBar->width() : width();
    const int viewH = VertScrollBar->isVisible() ? VertScrollBar->height() : height();
    auto scroll = [](QScrollBar* bar, int low, int high, int view) {
        if (high > view)
            bar->setValue(bar->value() + std::min(low, high - view));
        else if (low < 0)
            bar->setValue(bar->value() + low);
    };
    scroll(HorzScrollBar, r.left(), r.right() + 1, viewW);
    scroll(VertScrollBar, r.top(), r.bottom() + 1, viewH);
}
