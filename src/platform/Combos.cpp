#include "Combos.h"

namespace {

void setUp(QComboBox* combo)
{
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
