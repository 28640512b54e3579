/*
 * Keeps a growing column of attachment rows on a panel, together with the file path that belongs
 * to each. Bind must come first, since the other calls work through the panel and the first row's
 * controls it hands over. Added rows are not held by pointer: the row count and the numbered
 * object names are enough to find them again, so names, count and path list must stay in step. Add
 * extends the column from the row above it, and Remove shifts contents upward and drops the last
 * row. Paths are stored apart from the visible texts and may be shorter than the rows.
 */
#include "mainform/AttachRows.h"

#include "base/Errors.h"
#include "base/TextRules.h"

#include <QWidget>

#include "platform/Buttons.h"
#include "platform/FlatEdit.h"

namespace {

constexpr int kRowEditHeight = 19;   // the flat edit's default height
constexpr int kRowButtonHeight = 21; // the button's default height
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Row 0 bears the bare prefix, and every added row appends its number, so a changed prefix breaks
// both the lookup and RowOf.
const QString kEditPrefix = QStringLiteral("edtAttach");
const QString kButtonPrefix = QStringLiteral("btnLl");
const QString kRemovePrefix = QStringLiteral("btnAttachDel");

// The direct child of panel with the given name, letter case ignored. Searched from the
// newest child on: a new row looks up the row added just before it, so thousands of rows
// restored by a load do not take quadratic time.
template <typename T> T* findRowControl(const QWidget* panel, const QString& name)
{
    const QObjectList& children = panel->children();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        // A child with the right name but another class does not end the search; older children
        // are still tried.
        if ((*child)->objectName().compare(name, Qt::CaseInsensitive) == 0)
            if (auto* control = qobject_cast<T*>(*child))
                return control;
    }
    return nullptr;
}

} // namespace

void TAttachRows::Bind(QWidget* panel, TFlatEdit* firstEdit, TdxButton* firstButton,
                       TdxButton* firstRemove)
{
    FPanel = panel;
    FFirstEdit = firstEdit;
    FFirstButton = firstButton;
    FFirstRemove = firstRemove;
}

void TAttachRows::Reset()
{
    // The count starts at 1 because row 0 belongs to the fixed layout. No control is deleted or
    // emptied here.
    FNextRow = 1;
    FPaths.clear();
}

TFlatEdit* TAttachRows::Edit(int row) const
{
    if (row == 0)
        return FFirstEdit;
    // A negative row gives nullptr without a search, which lets Add and Remove treat it like a row
    // that is not there.
    return row > 0 ? findRowControl<TFlatEdit>(FPanel, kEditPrefix + QString::number(row))
                   : nullptr;
}

TdxButton* TAttachRows::Button(int row) const
{
    if (row == 0)
        return FFirstButton;
    return row > 0 ? findRowControl<TdxButton>(FPanel, kButtonPrefix + QString::number(row))
                   : nullptr;
}

TdxButton* TAttachRows::RemoveButton(int row) const
{
    if (row == 0)
        return FFirstRemove;
    return row > 0 ? findRowControl<TdxButton>(FPanel, kRemovePrefix + QString::number(row))
                   : nullptr;
}

int TAttachRows::RowOf(const TdxButton* button) const
{
    const QString name = button->objectName();
    // Any name without the remove prefix is taken as a browse button's. For btnAttachDel3 the
    // prefix is 12 characters long, so the digits left are "3" and the row is 3.
    const QString& prefix =
        name.startsWith(kRemovePrefix, Qt::CaseInsensitive) ? kRemovePrefix : kButtonPrefix;
    if (TrimText(name) == prefix)
        return 0;
    // All the digits after "btnLl": btnLl12 is row 12.
    bool isNumber = false;
    const QString digits = name.mid(prefix.size());
    const int row = digits.toInt(&isNumber);
    if (!isNumber)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    // Row 0 carries no number, so a name such as btnLl0 is refused too. The upper end is not
    // compared with the row count.
    if (row < 1)
        throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(row));
    return row;
}

int TAttachRows::Add(QWidget* owner, const QString& text)
{
    // The row above is the anchor; looked up first, so a failure leaves no stray controls.
    const int row = FNextRow;
    TFlatEdit* anchorEdit = Edit(row - 1);
    TdxButton* anchorButton = Button(row - 1);
    if (!anchorEdit || !anchorButton)
        throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(row - 1));

    auto* edit = new TFlatEdit(owner);
    auto* button = new TdxButton(owner);
    // Reparenting makes the panel the Qt parent, and so the one that deletes the control, and puts
    // it last among the children, where findRowControl looks first.
    edit->setParent(FPanel);
    // Placed from the actual geometry of the row above: an anchor at y 100 and 19 high puts the
    // new edit at y 127.
    edit->setGeometry(anchorEdit->x(), anchorEdit->y() + anchorEdit->height() + 8,
                      anchorEdit->width(), kRowEditHeight);
    edit->SetColorBorder(kSilver);
    // Qt hides a widget when its parent changes, so it has to be shown explicitly.
    edit->setVisible(true);
    edit->setObjectName(kEditPrefix + QString::number(row));
    edit->SetText(text);
    // Rows as the user counts them: the field's own row is the first.
    const QString rowName = QStringLiteral("附件 %1").arg(row + 1);
    edit->setAccessibleName(rowName);

    button->setParent(FPanel);
    button->setGeometry(anchorButton->x(), anchorButton->y() + anchorButton->height() + 5,
                        anchorButton->width(), kRowButtonHeight);
    button->setText(anchorButton->text());
    button->setVisible(true);
    button->setObjectName(kButtonPrefix + QString::number(row));
    button->setAccessibleName(anchorButton->accessibleName());
    button->setAccessibleDescription(rowName);

    // The remove button stands at the end of the row, in the first row's column.
    auto* remove = new TdxButton(owner);
    remove->setParent(FPanel);
    // Unlike the edit and browse button, a missing remove button above is no error: the new one
    // then goes directly right of the browse button, without a caption.
    const TdxButton* removeAbove = RemoveButton(row - 1);
    remove->setGeometry(removeAbove ? removeAbove->x() : button->x() + button->width(), button->y(),
                        button->width(), kRowButtonHeight);
    remove->setText(removeAbove ? removeAbove->text() : QString());
    remove->setVisible(true);
    remove->setObjectName(kRemovePrefix + QString::number(row));
    remove->setAccessibleName(removeAbove ? removeAbove->accessibleName() : QString());
    remove->setAccessibleDescription(rowName);

    ++FNextRow;
    return row;
}

bool TAttachRows::Remove(int row)
{
    // With rows 0 to 3, removing row 1 copies text 2 into row 1 and text 3 into row 2, deletes the
    // controls of row 3 and takes FNextRow from 4 to 3.
    const int last = FNextRow - 1;
    if (row < 0 || row > last || !Edit(row))
        throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(row));
    for (int k = row; k < last; ++k) {
        TFlatEdit* below = Edit(k + 1);
        if (!below)
            throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(k + 1));
        // Edit(k) cannot be null: the first was checked on entry, and each later one was the row
        // below in the previous pass.
        Edit(k)->SetText(below->text());
    }
    // The path list can end before this row, which then has no path to take out.
    if (row < FPaths.size())
        FPaths.removeAt(row);
    // Row 0's controls belong to the fixed layout and Bind's pointers refer to them, so they are
    // emptied and kept.
    if (last == 0) {
        FFirstEdit->clear();
        FPaths.clear();
        return false;
    }
    // All three lookups finish before the first delete, and deleting a null pointer does nothing.
    for (QWidget* control :
         std::initializer_list<QWidget*>{Edit(last), Button(last), RemoveButton(last)})
        delete control;
    --FNextRow;
    while (FPaths.size() > FNextRow)
        FPaths.removeLast();
    return true;
}

QStringList TAttachRows::Files() const
{
    QStringList files = FPaths;
    // Only the tail is cut, so positions still match rows: "a", "", "b", "" becomes "a", "", "b".
    while (!files.isEmpty() && files.last().isEmpty())
        files.removeLast();
    return files;
}

QStringList TAttachRows::Texts() const
{
    // One pass over the panel: thousands of rows are looked up in linear time.
    QStringList texts(FNextRow > 0 ? FNextRow : 1);
    texts[0] = FFirstEdit->text();
    QList<bool> found(texts.size(), false);
    for (QObject* child : FPanel->children()) {
        const QString name = child->objectName();
        // Skips row 0's own name, which has no digits; its text came through the bound pointer.
        if (name.size() <= kEditPrefix.size() || !name.startsWith(kEditPrefix, Qt::CaseInsensitive))
            continue;
        bool isNumber = false;
        const int row = QStringView(name).sliced(kEditPrefix.size()).toInt(&isNumber);
        // Names with no number, numbers beyond the count and a second edit for the same row are
        // passed over. A row without an edit keeps an empty text.
        if (!isNumber || row < 1 || row >= texts.size() || found[row])
            continue;
        if (auto* edit = qobject_cast<TFlatEdit*>(child)) {
            texts[row] = edit->text();
            found[row] = true;
        }
    }
    return texts;
}

void TAttachRows::SetPath(int row, const QString& path)
{
    // Pads the gap with empty entries: setting row 3 in an empty list leaves four, the first three
    // empty. The row must not be negative.
    while (FPaths.size() <= row)
        FPaths.append(QString());
    FPaths[row] = path;
}

void TAttachRows::ForgetPaths()
{
    // Differs from ClearPaths in length only; Files() gives an empty list after either.
    FPaths = QStringList(FNextRow > 0 ? FNextRow : 1);
}
