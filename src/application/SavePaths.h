#pragma once

#include <QString>

// The file name part of a path: what follows its last "/".
QString FileNamePart(const QString& path);

// Where a save goes, computed from the path chosen in the save dialog.
struct TSaveTarget
{
    QString Folder;   // the save folder, ending with a separator
    QString FileName; // full path of the application file inside it
    QString Stem;     // the chosen name up to its first "." (the save folder's own name)
};

// The save folder is the chosen folder followed by the stem of the chosen name (the part
// before its first "."; all of it without a dot; an empty stem means the chosen folder
// itself). The file keeps the chosen name, with ".xml" added when it has no dot.
TSaveTarget SaveTargetFor(const QString& chosenPath);
