#pragma once

#include "platform/FlatLook.h"

#include <QDateTimeEdit>

// Date picker: shows the date in the system's short date format, with a drop-down
// calendar, and holds a time of day as well, which the display does not show. Sections
// of the date are edited with the keys; no typed text is parsed as a whole. Only a picker
// that has the focus takes the wheel; over any other it goes on to the parents.
class TFlatDateTimePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit TFlatDateTimePicker(QWidget* parent = nullptr);

    QDateTime DateTime() const { return dateTime(); }
    void SetDateTime(const QDateTime& value) { setDateTime(value); }
    // Keeps the time of day.
    void SetDate(QDate date) { setDate(date); }
    QDate Date() const { return date(); }

    QColor ColorBorder() const { return FBorder; }
    void SetColorBorder(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QColor FBorder = FlatColors{}.border;
};
