#pragma once

#include <QDialog>

class QPushButton;
class TCustomMemo;
class TFlatMemo;
class TMemoCount;

// A memo's text in a large resizable window, easier to read and check than the sheet's two
// lines: the same byte limit, input-method and paste rules (a memo of the same kind), the
// count of what is typed against the limit, and 确定 / 取消. The text goes back only on 确定.
class TMemoEditor : public QDialog
{
    Q_OBJECT

public:
    // Edits a copy of source's text under source's limit; caption names the field.
    TMemoEditor(const TCustomMemo& source, const QString& caption, QWidget* parent = nullptr);

    TFlatMemo* Editor = nullptr;
    TMemoCount* Count = nullptr; // the sheet's count of the memo, here of the editor
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Opens source in the editor (through the dialog seam) and, on 确定, puts the edited text
// back into it. True when the text went back.
bool EditMemoLarge(TCustomMemo& source, const QString& caption);
