/*
 * Gives two QPushButton subclasses the same behaviour through shared helpers, leaving only their
 * default size to differ. Each key press goes to clickOnEnter first, and QPushButton handles
 * whatever it declines, Space included.
 */
#include "platform/Buttons.h"

#include <QKeyEvent>

namespace {

void setUp(QPushButton* button, int width, int height)
{
    button->resize(width, height);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
}

// Enter clicks the focused button, as on the first platform.
bool clickOnEnter(QPushButton* button, QKeyEvent* event)
{
    // The keypad modifier is not tested, so the keypad's Enter clicks too; with Shift, Ctrl or Alt
    // the key falls through to QPushButton.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    event->accept();
    button->click();
    return true;
}

} // namespace

TdxButton::TdxButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setUp(this, 73, 21);
}

void TdxButton::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnEnter(this, event))
        QPushButton::keyPressEvent(event);
}

TXpButton::TXpButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setUp(this, 75, 25);
}

void TXpButton::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnEnter(this, event))
        QPushButton::keyPressEvent(event);
}
