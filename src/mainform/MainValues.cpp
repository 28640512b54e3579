// The form's values as one application, read from the controls through the field table,
// and whether they are those last saved or loaded.
#include "mainform/UnitMain.h"

#include "application/FieldTable.h"
#include "base/Errors.h"

#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

#include "platform/Memos.h"
#include "platform/Panels.h"

namespace {

template <typename T> T* controlOf(const QObject* form, const TField& field)
{
    if (auto* control = form->findChild<T*>(field.control()))
        return control;
    throw EQueltError(
        QStringLiteral("窗口中没有字段“%1”的控件 %2").arg(field.title(), field.control()));
}

// The texts of the attachment rows, the first row first and the added rows in their order.
QStringList attachRowTexts(const QWidget* panel)
{
    const QString prefix = QStringLiteral("edtAttach");
    std::vector<std::pair<int, QString>> rows;
    for (const QObject* child : panel->children()) {
        const auto* edit = qobject_cast<const QLineEdit*>(child);
        if (!edit || !edit->objectName().startsWith(prefix))
            continue;
        const QString number = edit->objectName().mid(prefix.size());
        bool isNumber = number.isEmpty();
        const int row = isNumber ? 0 : number.toInt(&isNumber);
        if (isNumber)
            rows.emplace_back(row, edit->text());
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (const auto& row : rows)
        texts << row.second;
    return texts;
}

} // namespace

TApplication TfrmQuelt::FormValues() const
{
    TApplication values;
    for (const TField& field : Fields()) {
        const QString key = field.key();
        switch (field.Kind) {
        case TFieldKind::Coded:
        case TFieldKind::Date:
            values.SetValue(key, EncodeKey(key)); // as Save stores it
            break;
        case TFieldKind::Memo:
            values.SetValue(key, controlOf<TCustomMemo>(this, field)->Text());
            break;
        case TFieldKind::Attach:
            values.SetValue(key, attachRowTexts(FlatPanel1).join(u';'));
            break;
        case TFieldKind::Text:
        case TFieldKind::Digits:
        case TFieldKind::Amount:
            values.SetValue(key, controlOf<QLineEdit>(this, field)->text());
            break;
        }
    }
    return values;
}

bool TfrmQuelt::FormChanged() const
{
    return FAttachList && (FormValues() != FStored.Values || *FAttachList != FStored.AttachFiles);
}

void TfrmQuelt::RememberStoredForm(const QString& fileName)
{
    FStored.Values = FormValues();
    FStored.AttachFiles = FAttachList ? *FAttachList : QStringList();
    FStored.FileName = fileName;
    FStored.SavedAt = fileName.isEmpty() ? QDateTime() : QFileInfo(fileName).lastModified();
}

bool TfrmQuelt::IsDraft() const
{
    return FStored.FileName.isEmpty() || FormChanged();
}
