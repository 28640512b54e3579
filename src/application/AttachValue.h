#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Cuts text at every occurrence of separator into list (cleared first), each part
// trimmed. The list always gets at least one part.
void SplitText(const QString& separator, const QString& text, QStringList& list);

// One attachment a save copies: the file at Source, saved under Name, for row Row (0 is
// the first row).
struct TAttachCopy
{
    qsizetype Row = 0;
    QString Source;
    QString Name;
};

// What a save does with the attachments: the files to copy into the save folder, in row
// order, the attach value that names them, and the rows that show a name but have no file
// to save.
struct TAttachPlan
{
    QList<TAttachCopy> Copies;
    QString Value;
    QList<qsizetype> Unsaved;
};

// rowTexts[0] is the first row's text, rowTexts[k] row k's. A row takes part only while it
// shows a name: a file whose row was emptied (by Clear) stays behind. The value starts with
// the first row's text; its file (position 0) is copied but not named again. Each further
// row's file is copied and its AttachCopyName appended after ";", also under an empty first
// row, so each comes back in its row on loading. A further row that shows a name without a
// file is in Unsaved; the first row may hold typed text alone.
TAttachPlan PlanAttachments(const QStringList& rowTexts, const QStringList& attachList);

// Copies whose names, or a copy's and the application file's, are one name in a folder of
// the receiving office, whose file systems ignore letter case. Each group holds indices
// into copies, in order, and -1 for the application file.
QList<QList<qsizetype>> FindNameClashes(const QString& applicationName,
                                        const QList<TAttachCopy>& copies);

// The name under which a save copies the file at path into the save folder and names it
// in the attach value: its file name part, with each ";" (the value's separator) turned
// into a full-width "；" (and "\", ":" likewise), what SplitText trims (code 32 and below)
// taken off both ends, so that loading gives back the copy's own name, and each control
// character inside that XML cannot hold turned into its picture (U+2401 for U+0001, ...).
// "_" when nothing is left.
QString AttachCopyName(const QString& path);

// A name read from a saved attach value may only name a file inside the application's
// folder: not empty, no "/", "\" or ":", and neither "." nor "..".
bool IsSafeAttachName(const QString& name);

// Full path of an attachment named in a loaded application: the file of that name in
// the application file's folder. Empty for a name that is not safe.
QString AttachSourcePath(const QString& applicationFile, const QString& name);
