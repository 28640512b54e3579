/*
 * Scrolls one content widget vertically inside a viewport. The scroll bar's value is the only
 * record of the position: moving the bar, resizing the box or setting a new range leads to
 * layoutContent(), which shifts the content up by that value. The scrollable height is the range
 * set by the caller, not measured from the content. Wheel turns become fixed steps, and a control
 * that gains focus inside the content is scrolled into view.
 */
#include "platform/ScrollBox.h"

#include "platform/FlatLook.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int BorderWidth = 2;
constexpr int AngleStep = 120; // one notch of a standard wheel
} // namespace

TdxDNScrollBox::TdxDNScrollBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(BorderWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(8);
    verticalScrollBar()->installEventFilter(this);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    viewport()->setAutoFillBackground(true);

    SetContent(new QWidget);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && FContent && FContent->isAncestorOf(now))
            ScrollInView(now);
    });
}

void TdxDNScrollBox::SetContent(QWidget* content)
{
    // Without this test, setting the current content again would delete it and then use it.
    if (content == FContent)
        return;
    // The box owns its content: the old widget dies here, and null leaves the box empty.
    delete FContent;
    FContent = content;
    if (FContent) {
        FContent->setParent(viewport());
        // setParent() hides a widget, so it must be shown again.
        FContent->show();
        layoutContent();
    }
}

void TdxDNScrollBox::SetVertRange(int range)
{
    FRange = std::max(0, range);
    // The range goes first, since it may clamp the position and change the viewport width that
    // layoutContent() reads.
    updateRange();
    layoutContent();
}

int TdxDNScrollBox::VertPosition() const
{
    return verticalScrollBar()->value();
}

void TdxDNScrollBox::SetVertPosition(int position)
{
    // The scroll bar clamps to its range.
    verticalScrollBar()->setValue(position);
}

int TdxDNScrollBox::VisibleHeight() const
{
    return viewport()->height();
}

void TdxDNScrollBox::ScrollInView(QWidget* control)
{
    if (!control || !FContent || !FContent->isAncestorOf(control))
        return;
    // In viewport coordinates, so 0 is the top visible row.
    const QRect r(control->mapTo(viewport(), QPoint(0, 0)), control->size());
    const int visible = VisibleHeight();
    // With 100 rows visible, a control at 90 of height 30 scrolls by min(90, 20) = 20, just enough
    // to show its end. One at 30 of height 150 scrolls by min(30, 80) = 30: when it cannot fit,
    // its top wins.
    if (r.top() < 0)
        SetVertPosition(VertPosition() + r.top());
    else if (r.bottom() >= visible)
        SetVertPosition(VertPosition() + std::min(r.top(), r.bottom() + 1 - visible));
}

bool TdxDNScrollBox::event(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        flatlook::drawBorder(painter, rect(), FlatColors{}.border, lineWidth());
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TdxDNScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the scroll bar moves by the same steps as anywhere else in the box.
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        // The event's position is relative to the bar, which does no harm as wheelEvent() reads
        // only the angle.
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TdxDNScrollBox::resizeEvent(QResizeEvent*)
{
    updateRange();
    layoutContent();
}

void TdxDNScrollBox::scrollContentsBy(int, int)
{
    // The offsets are not needed, because layoutContent() takes the absolute position from the
    // bar.
    layoutContent();
}

void TdxDNScrollBox::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Accepted even when nothing moves, so the turn does not go on to a parent.
    event->accept();
    if (delta == 0)
        return;
    // A turn the other way starts afresh; small deltas (touchpads) add up to whole steps.
    if ((delta > 0) != (FWheelRest > 0))
        FWheelRest = 0;
    // Three deltas of 50 make 150: one step is taken and 30 stays for the next event.
    FWheelRest += delta;
    while (FWheelRest >= AngleStep) {
        FWheelRest -= AngleStep;
        SetVertPosition(VertPosition() - WheelStep);
        // Sent for each step, even if the bar is already at its end.
        Q_EMIT MouseWheelUp();
    }
    while (FWheelRest <= -AngleStep) {
        FWheelRest += AngleStep;
        SetVertPosition(VertPosition() + WheelStep);
        Q_EMIT MouseWheelDown();
    }
}

void TdxDNScrollBox::updateRange()
{
    const int visible = VisibleHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, visible));
    // A range of 500 with 200 visible gives positions 0 to 300.
    bar->setRange(0, std::max(0, FRange - visible));
    // Shown exactly while there is something to scroll, at once: Qt's own policy waits
    // for the event loop, and the content's width depends on it.
    const Qt::ScrollBarPolicy policy =
        FRange > visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // A policy change can resize the viewport and re-enter here through resizeEvent(); this test
    // stops the repetition.
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

void TdxDNScrollBox::layoutContent()
{
    if (!FContent)
        return;
    const int visible = VisibleHeight();
    // At least as tall as the viewport, so short content still fills it.
    FContent->setGeometry(0, -VertPosition(), viewport()->width(), std::max(visible, FRange));
}
