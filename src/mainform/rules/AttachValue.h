#pragma once

#include <QString>
#include <QStringList>

// Cuts text at every occurrence of separator into list (cleared first), each part
// trimmed. The list always gets at least one part.
void SplitText(const QString& separator, const QString& text, QStringList& list);

// What a save does with the attachments: the files to copy into the save folder, in
// order, and the attach value that names them.
struct TAttachPlan
{
    QStringList Copies;
    QString Value;
};

// The value starts with the first row's text; position 0's file is copied but not named
// again. Every further file (position 1 on) is copied and its AttachCopyName appended after
// ";", also under an empty first row, so each comes back in its row on loading. Empty
// positions (rows without a file) are skipped.
TAttachPlan PlanAttachments(const QString& firstRowText, const QStringList& attachList);

// The name under which a save copies the file at path into the save folder and names it
// in the attach value: its file name part, with each ";" (the value's separator) turned
// into a full-width "；" and what SplitText trims (code 32 and below) taken off both ends,
// so that loading gives back the copy's own name. "_" when nothing is left.
QString AttachCopyName(const QString& path);

// A name read from a saved attach value may only name a file inside the application's
// folder: not empty, no "/", "\" or ":", and neither "." nor "..".
bool IsSafeAttachName(const QString& name);

// Full path of an attachment named in a loaded application: the file of that name in
// the application file's folder. Empty for a name that is not safe.
QString AttachSourcePath(const QString& applicationFile, const QString& name);
