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
    // A file that may not be written (a read-only copy, as the office opens one from an
    // archive) is said to be so: by its mode too, which a run as root would not refuse.
    const QFileInfo file(fileName);
    const bool readOnly =
        !fileName.isEmpty() && file.exists() &&
        (!file.isWritable() ||
         !(file.permissions() &
           (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    setWindowTitle(fileName.isEmpty()
                       ? QStringLiteral("Quelt")
                       : file.fileName() + (readOnly ? QStringLiteral("（只读）") : QString()) +
                             QStringLiteral("[*] - Quelt"));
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
