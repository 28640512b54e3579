/*
 * Sets up a flat list whose focus mark spans the row, and paints a note over it while it has no
 * rows.
 */
#include "platform/Views.h"

#include <QPainter>

TListView::TListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setItemsExpandable(false);
}

void TListView::SetEmptyText(const QString& text)
{
    FEmptyText = text;
    viewport()->update();
}

void TListView::paintEvent(QPaintEvent* event)
{
    // The base paints first, so the note lies on top of the view's own background.
    QTreeWidget::paintEvent(event);
    if (FEmptyText.isEmpty() || topLevelItemCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     FEmptyText);
}
