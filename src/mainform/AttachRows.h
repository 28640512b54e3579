#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TdxButton;
class TFlatEdit;

// The attachment rows of the sheet and the file chosen for each. Row 0 is the first row of
// the fixed layout (edtAttach, btnLl); rows 1, 2, ... are added below it at run time and
// named by their number (edtAttach1, btnLl1, ...), which is how they are found again, the
// letter case of a name ignored. Position k of the paths holds row k's file.
class TAttachRows
{
public:
    // The panel that holds the rows, and the first row's edit, browse and remove buttons.
    void Bind(QWidget* panel, TFlatEdit* firstEdit, TdxButton* firstButton, TdxButton* firstRemove);
    // As at start-up: no row added, no file chosen.
    void Reset();

    // The number of the next row to add: rows 1 to NextRow() - 1 have been added.
    int NextRow() const { return FNextRow; }
    // A row's edit and browse button; nullptr when the panel holds none of that name.
    TFlatEdit* Edit(int row) const;
    TdxButton* Button(int row) const;
    TdxButton* RemoveButton(int row) const;
    // The row of a browse or remove button: 0 for btnLl, n for "btnLl" followed by n (and
    // the same for btnAttachDel). Throws
    // EConvertError when the rest of its name is no number, EQueltError when it is no row.
    int RowOf(const TdxButton* button) const;
    // Adds row NextRow() under the last one: an edit showing text (exactly), a browse and a
    // remove button, owned by owner and shown on the panel. Throws EQueltError, creating nothing,
    // when the row above is not found. Gives the new row's number.
    int Add(QWidget* owner, const QString& text);
    // Takes a row out: the rows below move up one, text and file, and the last added row's
    // controls are deleted at once (never call it from one of their signals); the first
    // row alone is emptied instead. Gives whether controls were deleted. Throws
    // EQueltError for a row there is not.
    bool Remove(int row);

    // The text of every row: row 0's, then row 1's, 2's, ...
    QStringList Texts() const;

    // The full path of each row's file, by row; a row beyond the list, or with an empty
    // entry, has none.
    const QStringList& Paths() const { return FPaths; }
    QString Path(int row) const { return FPaths.value(row); }
    void SetPath(int row, const QString& path);
    // Every row without a file: one empty entry for each row there is.
    void ForgetPaths();
    // No paths at all.
    void ClearPaths() { FPaths.clear(); }
    // The rows' files with no empty entry at the end: equal for rows that hold the same
    // files, however many empty rows follow.
    QStringList Files() const;

private:
    QWidget* FPanel = nullptr;
    TFlatEdit* FFirstEdit = nullptr;
    TdxButton* FFirstButton = nullptr;
    TdxButton* FFirstRemove = nullptr;
    int FNextRow = 1;
    QStringList FPaths;
};
