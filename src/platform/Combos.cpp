#include "platform/Combos.h"

#include <QWheelEvent>

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    // The wheel never takes the focus into a list (Qt's lists take it by default).
    setFocusPolicy(Qt::StrongFocus);
    setEditable(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Button, Qt::white);
    setPalette(colours);
    connect(this, &QComboBox::activated, this, &TComboBox::Change);
}

void TComboBox::SetItemIndex(int index)
{
    // setCurrentIndex emits currentIndexChanged only, never activated, so no Change.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TComboBox::SetEditable(bool editable)
{
    setEditable(editable);
    if (editable)
        setInsertPolicy(QComboBox::NoInsert);
}

// A list the user is not in leaves the wheel to its parents, so the sheet beneath scrolls
// and the selection stays as the user chose it.
void TComboBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
