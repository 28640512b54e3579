#include "platform/DateTimePicker.h"

#include <QLocale>
#include <QPainter>
#include <QWheelEvent>

TFlatDateTimePicker::TFlatDateTimePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    setCalendarPopup(true);
    setFrame(false);
    // The wheel never takes the focus into the picker (Qt's spin boxes take it by default).
    setFocusPolicy(Qt::StrongFocus);
}

void TFlatDateTimePicker::wheelEvent(QWheelEvent* event)
{
    // A picker the user is not in leaves the wheel to its parents: the sheet scrolls and
    // the date stays.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QDateTimeEdit::wheelEvent(event);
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
