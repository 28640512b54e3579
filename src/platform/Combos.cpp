#include "platform/Combos.h"

#include <QWheelEvent>

namespace {

void setUp(QComboBox* combo)
{
    // The wheel never takes the focus into a list (Qt's lists take it by default).
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->setEditable(false);
    QPalette palette = combo->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    combo->setPalette(palette);
}

void applyItemIndex(QComboBox* combo, int index)
{
    // setCurrentIndex emits currentIndexChanged only, never activated, so no Change.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// A list the user is not in leaves the wheel to its parents, so the sheet beneath scrolls
// and the selection stays as the user chose it.
bool leaveWheel(QComboBox* combo, QWheelEvent* event)
{
    if (combo->hasFocus())
        return false;
    event->ignore();
    return true;
}

void applyEditable(QComboBox* combo, bool editable)
{
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
}

} // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setUp(this);
    connect(this, &QComboBox::activated, this, &TComboBox::Change);
}

void TComboBox::SetItemIndex(int index)
{
    applyItemIndex(this, index);
}

void TComboBox::SetEditable(bool editable)
{
    applyEditable(this, editable);
}

void TComboBox::wheelEvent(QWheelEvent* event)
{
    if (!leaveWheel(this, event))
        QComboBox::wheelEvent(event);
}

TFlatComboBox::TFlatComboBox(QWidget* parent) : QComboBox(parent)
{
    setUp(this);
    connect(this, &QComboBox::activated, this, &TFlatComboBox::Change);
}

void TFlatComboBox::SetItemIndex(int index)
{
    applyItemIndex(this, index);
}

void TFlatComboBox::SetEditable(bool editable)
{
    applyEditable(this, editable);
}

void TFlatComboBox::wheelEvent(QWheelEvent* event)
{
    if (!leaveWheel(this, event))
        QComboBox::wheelEvent(event);
}
