// The window's title: the file the form shows, and whether the form differs from it.
#include "mainform/UnitMain.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

void TfrmQuelt::ShowFileInTitle(const QString& fileName)
{
    setWindowFilePath(fileName);
    setWindowTitle(fileName.isEmpty()
                       ? QStringLiteral("Quelt")
                       : QFileInfo(fileName).fileName() + QStringLiteral("[*] - Quelt"));
    setWindowModified(!fileName.isEmpty() && FormChanged());
}

void TfrmQuelt::WatchForChanges(QWidget* control)
{
    const auto mark = [this] { ScheduleModifiedMark(); };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, mark);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, mark);
    else if (auto* list = qobject_cast<QComboBox*>(control))
        connect(list, &QComboBox::currentIndexChanged, this, mark);
    else if (auto* date = qobject_cast<QDateTimeEdit*>(control))
        connect(date, &QDateTimeEdit::dateTimeChanged, this, mark);
}

void TfrmQuelt::WatchAllForChanges()
{
    for (QWidget* control : findChildren<QWidget*>())
        WatchForChanges(control);
}

void TfrmQuelt::ScheduleModifiedMark()
{
    // Once per turn of the event loop, after the change settled: comparing the whole form
    // on every keystroke's several signals would be wasted.
    if (FModifiedMarkPending)
        return;
    FModifiedMarkPending = true;
    QTimer::singleShot(0, this, [this] {
        FModifiedMarkPending = false;
        // A new form has no file to differ from.
        if (!windowFilePath().isEmpty())
            setWindowModified(FormChanged());
    });
}
