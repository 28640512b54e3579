#pragma once

#include <QComboBox>

// The drop-down lists. Setting the item index from code raises no Change; Change comes
// only when the user picks an item, with the mouse, the keys the list handles itself
// (arrows, Home, End, typed letters) or the wheel. Only a list that has the focus takes
// the wheel; over any other the wheel goes on to its parents (the sheet scrolls), and it
// never gives a list the focus. Pick-only unless made editable.

class TComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TComboBox(QWidget* parent = nullptr);

    int ItemIndex() const { return currentIndex(); }
    // -1, or any index outside the items, leaves nothing selected. No Change.
    void SetItemIndex(int index);
    int ItemCount() const { return count(); }
    // The editable style; typed text never becomes a new item.
    void SetEditable(bool editable);

Q_SIGNALS:
    void Change();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class TdxDNComboBox : public TComboBox
{
    Q_OBJECT

public:
    explicit TdxDNComboBox(QWidget* parent = nullptr) : TComboBox(parent) {}
};
