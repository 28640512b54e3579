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
    // The panel that holds the rows, and the first row's edit and browse button.
    void Bind(QWidget* panel, TFlatEdit* firstEdit, TdxButton* firstButton);
    // As at start-up: no row added, no file chosen.
    void Reset();

    // The number of the next row to add: rows 1 to NextRow() - 1 have been added.
    int NextRow() const { return FNextRow; }
    // A row's edit and browse button; nullptr when the panel holds none of that name.
    TFlatEdit* Edit(int row) const;
    TdxButton* Button(int row) const;
    // The row of a browse button: 0 for btnLl, n for "btnLl" followed by n. Throws
    // EConvertError when the rest of its name is no number, EQueltError when it is no row.
    int RowOf(const TdxButton* button) const;
    // Adds row NextRow() under the last one: an edit showing text (exactly) and a browse
    // button, owned by owner and shown on the panel. Throws EQueltError, creating nothing,
    // when the row above is not found. Gives the new row's number.
    int Add(QWidget* owner, const QString& text);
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

private:
    QWidget* FPanel = nullptr;
    TFlatEdit* FFirstEdit = nullptr;
    TdxButton* FFirstButton = nullptr;
    int FNextRow = 1;
    QStringList FPaths;
};
