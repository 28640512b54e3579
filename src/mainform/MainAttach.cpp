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

#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"

namespace {

constexpr int kRowEditHeight = 19;   // the flat edit's default height
constexpr int kRowButtonHeight = 21; // the button's default height
const QColor kSilver(0xC0, 0xC0, 0xC0);

// The direct child of panel with the given name, letter case ignored. Searched from the
// newest child on: a new row looks up the row added just before it, so thousands of rows
// restored by a load do not take quadratic time.
template <typename T> T* findRowControl(QWidget* panel, const QString& name)
{
    const QObjectList& children = panel->children();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if ((*child)->objectName().compare(name, Qt::CaseInsensitive) == 0)
            if (auto* control = qobject_cast<T*>(*child))
                return control;
    }
    return nullptr;
}

// Picks a file for the row of the pressed browse button: the row's edit shows the file's
// name, FAttachList takes its full path.
void BrowseAttachment(TfrmQuelt* form, TdxButton* sender)
{
    const QString name = sender->objectName();

    Dialogs::FileRequest request;
    request.filter = QStringLiteral("*.* (*)");
    const QString chosen = Dialogs::openFile(request);
    if (chosen.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(chosen);
    // Only a regular file can travel: a pipe or a device would hang or fill the save.
    plainfile::Reader file;
    if (!file.open(path, plainfile::Links::Follow)) {
        Dialogs::message(
            QStringLiteral("不能把“%1”作为附件（%2）。").arg(QuoteForMessage(path), file.reason()),
            QStringLiteral("提示"), Dialogs::Icon::Warning);
        return;
    }
    QStringList& list = *form->FAttachList;

    if (TrimText(name) == u"btnLl") {
        form->edtAttach->setText(AttachCopyName(path));
        if (list.isEmpty())
            list.append(path);
        else
            list[0] = path;
        return;
    }

    // All the digits after "btnLl": btnLl12 is row 12.
    bool isNumber = false;
    const int row = name.mid(5).toInt(&isNumber);
    if (!isNumber)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(name.mid(5)));
    auto* edit = findRowControl<TFlatEdit>(form->FlatPanel1,
                                           QStringLiteral("edtAttach") + QString::number(row));
    if (!edit)
        throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(row));
    edit->setText(AttachCopyName(path));
    // The path goes to its row's position, whatever was chosen before: appended at the end,
    // a row's file could land in another row's place and be lost when that row is chosen.
    while (list.size() <= row)
        list.append(QString());
    list[row] = path;
}

} // namespace

void TfrmQuelt::BindAttachRows()
{
    connect(btnLl, &QPushButton::clicked, this, [this] { btnLlClick(btnLl); });
    connect(dxButton1, &QPushButton::clicked, this, &TfrmQuelt::dxButton1Click);
}

bool TfrmQuelt::AddAttachRow(const QString& text)
{
    try {
        // The row above is the anchor; looked up first, so a failure leaves no stray
        // controls behind.
        TFlatEdit* anchorEdit = edtAttach;
        TdxButton* anchorButton = btnLl;
        if (FAttachRow != 1) {
            const QString number = QString::number(FAttachRow - 1);
            anchorEdit =
                findRowControl<TFlatEdit>(FlatPanel1, QStringLiteral("edtAttach") + number);
            anchorButton = findRowControl<TdxButton>(FlatPanel1, QStringLiteral("btnLl") + number);
        }
        if (!anchorEdit || !anchorButton)
            throw EQueltError(QStringLiteral("找不到附件行 %1。").arg(FAttachRow - 1));

        // Created with the window as parent, then moved onto the panel, which owns them.
        auto* edit = new TFlatEdit(this);
        auto* button = new TdxButton(this);
        edit->setParent(FlatPanel1);
        edit->setGeometry(anchorEdit->x(), anchorEdit->y() + anchorEdit->height() + 8,
                          anchorEdit->width(), kRowEditHeight);
        edit->SetColorBorder(kSilver);
        edit->setVisible(true);
        edit->setObjectName(QStringLiteral("edtAttach") + QString::number(FAttachRow));
        edit->setText(text);

        button->setParent(FlatPanel1);
        button->setGeometry(anchorButton->x(), anchorButton->y() + anchorButton->height() + 5,
                            anchorButton->width(), kRowButtonHeight);
        button->setText(anchorButton->text());
        button->setVisible(true);
        connect(button, &QPushButton::clicked, this, [this, button] { btnLlClick(button); });
        button->setObjectName(QStringLiteral("btnLl") + QString::number(FAttachRow));

        // The new row comes after the rows before it (or the last field of the sheet) and
        // before cellphone.
        QWidget* before = schoolrecordcomb;
        if (FAttachRow != 1)
            before = anchorButton;
        QWidget::setTabOrder(before, edit);
        QWidget::setTabOrder(edit, button);

        ++FAttachRow;
        FlatPanel1->resize(FlatPanel1->width(), FlatPanel1->height() + 26);
        dxDNScrollBox1->SetVertRange(dxDNScrollBox1->VertRange() + 28);
        dxDNScrollBox1->SetVertPosition(dxDNScrollBox1->VertRange());
        return true;
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), QStringLiteral("提示"), Dialogs::Icon::Information);
        return false;
    }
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

QStringList TfrmQuelt::AttachRowTexts() const
{
    // One pass over the panel: thousands of rows are looked up in linear time.
    QStringList texts(FAttachRow > 0 ? FAttachRow : 1);
    texts[0] = edtAttach->text();
    QList<bool> found(texts.size(), false);
    const QString prefix = QStringLiteral("edtAttach");
    for (QObject* child : FlatPanel1->children()) {
        const QString name = child->objectName();
        if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool isNumber = false;
        const int row = QStringView(name).sliced(prefix.size()).toInt(&isNumber);
        if (!isNumber || row < 1 || row >= texts.size() || found[row])
            continue;
        if (auto* edit = qobject_cast<TFlatEdit*>(child)) {
            texts[row] = edit->text();
            found[row] = true;
        }
    }
    return texts;
}
