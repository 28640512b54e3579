#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// Wheel notches (positive away from the user, negative towards) where the user's pointer rests over
// `over` (its centre unless given): the window finds the widget under that point and offers each
// notch to it and then to its parents, as it does with a notch from the platform. Each notch is
// aimed at `over` again, as a hand keeps the pointer on the control while the sheet moves beneath
// it.
inline void wheelAt(QWidget* over, int notches, QPoint local = QPoint(-1, -1))
{
    if (local == QPoint(-1, -1))
        local = over->rect().center();
    QWidget* window = over->window();
    const int step = notches < 0 ? -120 : 120;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        const QPointF inWindow = over->mapTo(window, local);
        QWheelEvent event(inWindow, window->mapToGlobal(inWindow), QPoint(), QPoint(0, step),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(window->windowHandle(), &event); // sendEvent would clear the flag
        QCoreApplication::processEvents();
    }
}
