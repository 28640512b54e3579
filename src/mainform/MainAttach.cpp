// Attachment rows: adding rows, choosing a file for a row, copying attachments on save.
#include "mainform/UnitMain.h"

#include "application/AttachValue.h"
#include "base/Errors.h"
#include "base/FileCopy.h"
#include "base/MessageText.h"
#include "base/PlainFile.h"
#include "base/TextRules.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"

namespace {

// Picks a file for the row of the pressed browse button: the row's edit shows the file's
// name, the row's path is the file's full path.
void BrowseAttachment(TfrmQuelt* form, TdxButton* sender)
{
    Dialogs::FileRequest request;
    request.filter = QStringLiteral("*.* (*)");
    const QString chosen = Dialogs::openFile(request);
    if (chosen.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(chosen);
    // Only a regular file can travel: a pipe or a device would hang or fill the save.
    plainfile::Reader file;
    if (!file.open(path, plainfile::Links::Follow)) {
        Dialogs::message(QStringLiteral("不能把“%1”作为附件（%2）。")
                             .arg(QuoteForMessage(path), file.errorText()),
                         QStringLiteral("提示"), Dialogs::Icon::Warning);
        return;
    }
    form->SetAttachFile(form->AttachRows().RowOf(sender), path);
}

} // namespace

void TfrmQuelt::BindAttachRows()
{
    connect(btnLl, &QPushButton::clicked, this, [this] { btnLlClick(btnLl); });
    connect(dxButton1, &QPushButton::clicked, this, &TfrmQuelt::dxButton1Click);
    connect(btnAttachDel, &QPushButton::clicked, this, [this] { RemoveAttachRow(0); });
}

bool TfrmQuelt::AddAttachRow(const QString& text)
{
    try {
        const int row = FAttachRows.Add(this, text);
        TFlatEdit* edit = FAttachRows.Edit(row);
        TdxButton* button = FAttachRows.Button(row);
        TdxButton* remove = FAttachRows.RemoveButton(row);
        connect(button, &QPushButton::clicked, this, [this, button] { btnLlClick(button); });
        WatchForChanges(edit);
        // Once the click is over, as the button itself may go; the row is looked up then:
        // removing a row above renumbers this one.
        connect(remove, &QPushButton::clicked, this, [this, remove] {
            QTimer::singleShot(0, remove,
                               [this, remove] { RemoveAttachRow(FAttachRows.RowOf(remove)); });
        });

        // The new row comes after the rows before it (or the last field of the sheet) and
        // before cellphone.
        QWidget* before = row == 1 ? static_cast<QWidget*>(schoolrecordcomb)
                                   : static_cast<QWidget*>(FAttachRows.RemoveButton(row - 1));
        QWidget::setTabOrder(before, edit);
        QWidget::setTabOrder(edit, button);
        QWidget::setTabOrder(button, remove);

        FlatPanel1->resize(FlatPanel1->width(), FlatPanel1->height() + 26);
        dxDNScrollBox1->SetVertRange(dxDNScrollBox1->VertRange() + 28);
        dxDNScrollBox1->SetVertPosition(dxDNScrollBox1->VertRange());
        return true;
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), QStringLiteral("提示"), Dialogs::Icon::Information);
        return false;
    }
}

void TfrmQuelt::RemoveAttachRow(int row)
{
    try {
        // Only the last row's controls go (the rows below the removed one move up into the
        // controls above them): the focus on one of them goes to the same column of the
        // row that is last now.
        const int last = FAttachRows.NextRow() - 1;
        QWidget* focus = focusWidget();
        int focusColumn = -1;
        const QWidget* lastRow[] = {FAttachRows.Edit(last), FAttachRows.Button(last),
                                    FAttachRows.RemoveButton(last)};
        for (int c = 0; c < 3; ++c)
            if (focus && lastRow[c] == focus)
                focusColumn = c;
        if (!FAttachRows.Remove(row))
            return;
        ScheduleModifiedMark(); // a row that goes may change no text that is still shown
        FlatPanel1->resize(FlatPanel1->width(), FlatPanel1->height() - 26);
        dxDNScrollBox1->SetVertRange(dxDNScrollBox1->VertRange() - 28);
        if (focusColumn >= 0) {
            QWidget* columns[] = {FAttachRows.Edit(last - 1), FAttachRows.Button(last - 1),
                                  FAttachRows.RemoveButton(last - 1)};
            FocusByProgram(columns[focusColumn]);
        }
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), QStringLiteral("提示"), Dialogs::Icon::Information);
    }
}

void TfrmQuelt::ResetAttachRows()
{
    // From the last row up, so that no text moves.
    for (int row = FAttachRows.NextRow() - 1; row >= 0; --row)
        RemoveAttachRow(row);
    FAttachRows.Reset();
}

void TfrmQuelt::dxButton1Click()
{
    AddAttachRow(QString());
}

void TfrmQuelt::btnLlClick(TdxButton* sender)
{
    // An error here is not the command's own message: it shows as the application's
    // error box, and what was done before it stays done.
    try {
        BrowseAttachment(this, sender);
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), QApplication::applicationDisplayName(),
                         Dialogs::Icon::Critical);
    }
}

void TfrmQuelt::SetAttachFile(int row, const QString& path)
{
    TFlatEdit* edit = FAttachRows.Edit(row);
    if (!edit)
        throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(row));
    edit->SetText(AttachCopyName(path));
    // The path goes to its row's position, whatever was chosen before: appended at the end,
    // a row's file could land in another row's place and be lost when that row is chosen.
    FAttachRows.SetPath(row, path);
    ScheduleModifiedMark(); // a file of the same name from elsewhere changes no text
}

void TfrmQuelt::RestoreAttachRows(const QString& applicationFile, const QString& value)
{
    QStringList parts;
    SplitText(QStringLiteral(";"), value, parts);
    // The rows become exactly the loaded application's: the previous one's go.
    ResetAttachRows();
    edtAttach->SetText(parts.first());
    // Each restored name gets its file in the loaded application's folder, at the position
    // of its row. A name that is not a bare file name is shown but never becomes a path.
    // The first row may hold typed text alone: it gets a file only when one of that name
    // is there.
    FAttachRows.ForgetPaths();
    const QString first = AttachSourcePath(applicationFile, parts.first());
    if (!first.isEmpty() && plainfile::inspect(first).kind != plainfile::Kind::Missing)
        FAttachRows.SetPath(0, first);
    // Rows shown one by one while the pointer rests over the window each walk all rows
    // before them; created under the hidden sheet, they are shown together with it.
    const bool hideSheet = parts.size() > 1 && FlatPanel1->isVisible();
    QWidget* focused = focusWidget(); // where the load put the focus, the category
    if (hideSheet)
        FlatPanel1->hide();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (AddAttachRow(parts[i]))
            FAttachRows.SetPath(FAttachRows.NextRow() - 1,
                                AttachSourcePath(applicationFile, parts[i]));
    }
    if (hideSheet) {
        FlatPanel1->show();
        if (focused)
            FocusByProgram(focused);
    }
}

QString TfrmQuelt::CopyAttachFile(const QString& path)
{
    const QString name = AttachCopyName(path);
    // A file inside an application folder (the one loaded, the one saved to) is read only
    // as itself, never through a link planted there.
    const QString from = QDir::cleanPath(QFileInfo(path).absolutePath());
    const bool inApplicationFolder =
        from == QDir::cleanPath(FSaveFolder) ||
        (!FLoadedFolder.isEmpty() && from == QDir::cleanPath(FLoadedFolder));
    QString error;
    if (!CopyFileReplacing(path, FSaveFolder + name, &error,
                           inApplicationFolder ? plainfile::Links::Refuse
                                               : plainfile::Links::Follow))
        FFailedCopies << error;
    return name;
}
