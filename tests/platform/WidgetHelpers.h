#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

// Types text character by character, as a keyboard does; QTest::keyClicks would drop
// every character outside Latin-1.
inline void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, units),
                            Qt::NoModifier);
        i += units - 1;
    }
}

// What an input method sends when the user picks a candidate.
inline void commitText(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// A wheel turn that travels up the parents as a real one does (only spontaneous wheel
// events are offered to the parents of a widget that ignores them).
inline void turnWheel(QWidget* widget, int angleDelta)
{
    const QPointF local(2, 2);
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, angleDelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event); // sendEvent would clear the spontaneous flag
}

// Counts the wheel events that reach a widget (the parent of the one under the pointer,
// when that one leaves them).
class WheelCounter final : public QObject
{
public:
    explicit WheelCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
};

// Drags text in from outside and drops it at pos.
inline void dropText(QWidget* target, QPoint pos, const QString& text)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The ways text reaches a field from the user, each through the field's own handling.
enum class Arrival { Typed, InputMethod, Pasted, Dropped };
constexpr Arrival kArrivals[] = {Arrival::Typed, Arrival::InputMethod, Arrival::Pasted,
                                 Arrival::Dropped};

inline const char* arrivalName(Arrival way)
{
    switch (way) {
    case Arrival::Typed:
        return "typed";
    case Arrival::InputMethod:
        return "input method";
    case Arrival::Pasted:
        return "pasted";
    case Arrival::Dropped:
        return "dropped";
    }
    return "?";
}

// Brings text into the focused field at its cursor: one key that types it all (composing
// keys and some keyboards send several characters at once), an input-method commit, the
// context menu's Paste, or a drop at the field's right end.
inline void arrive(QWidget* field, Arrival way, const QString& text)
{
    switch (way) {
    case Arrival::Typed:
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
        break;
    case Arrival::InputMethod:
        commitText(field, text);
        break;
    case Arrival::Pasted:
        QApplication::clipboard()->setText(text);
        QMetaObject::invokeMethod(field, "paste");
        break;
    case Arrival::Dropped: {
        auto* area = qobject_cast<QAbstractScrollArea*>(field);
        QWidget* target = area ? area->viewport() : field;
        dropText(target, QPoint(target->width() - 2, target->height() / 2), text);
        break;
    }
    }
}

// Shows the window and waits until it has the focus.
inline void showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

inline QColor pixelAt(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}
