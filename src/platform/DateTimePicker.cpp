#include "DateTimePicker.h"

#include <QLocale>
#include <QPainter>

TFlatDateTimePicker::TFlatDateTimePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    setCalendarPopup(true);
    setFrame(false);
}

void TFlatDateTimePicker::SetColorBorder(const QColor& color)
{
    FBorder = color;
    update();
}

void TFlatDateTimePicker::paintEvent(QPaintEvent* event)
{
    QDateTimeEdit::paintEvent(event);
    QPainter painter(this);
    flatlook::drawBorder(painter, rect(), FBorder);
}
