#pragma once

#include <QDateTime>
#include <QString>

// What the chooser shows of one listed application beside its path, read from the file.
struct TListDetails
{
    enum class State { Loaded, Missing, Unreadable };
    State Status = State::Missing;
    QString Name;      // 课题名称
    QString Principal; // 课题负责人
    QDateTime SavedAt; // the file's modification time
    QString Reason;    // why it does not load (Unreadable)
};

// Reads path as Load would look at it: never blocking on a pipe or device, not through a
// link in its last place, and no file larger than any application.
TListDetails ReadListDetails(const QString& path);
