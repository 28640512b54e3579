// The form's values as one application, read from the controls through the field table,
// and whether they are those last saved or loaded.
#include "mainform/UnitMain.h"

#include <QFileInfo>

TApplication TfrmQuelt::FormValues() const
{
    TApplication values;
    for (const TField& field : Fields()) {
        switch (field.Kind) {
        case TFieldKind::Coded:
        case TFieldKind::Date:
            values.SetValue(field, EncodeKey(field.key())); // as Save stores it
            break;
        case TFieldKind::Attach:
            values.SetValue(field, FAttachRows.Texts().join(u';'));
            break;
        case TFieldKind::Text:
        case TFieldKind::Digits:
        case TFieldKind::Amount:
        case TFieldKind::Memo:
            values.SetValue(field, FFieldControls.Text(field));
            break;
        }
    }
    return values;
}

bool TfrmQuelt::FormChanged() const
{
    return FXML && (FormValues() != FStored.Values || FAttachRows.Paths() != FStored.AttachFiles);
}

void TfrmQuelt::RememberStoredForm(const QString& fileName)
{
    FStored.Values = FormValues();
    FStored.AttachFiles = FAttachRows.Paths();
    FStored.FileName = fileName;
    FOwnFile = fileName;
    FStored.SavedAt = fileName.isEmpty() ? QDateTime() : QFileInfo(fileName).lastModified();
}

bool TfrmQuelt::IsDraft() const
{
    return FStored.FileName.isEmpty() || FormChanged();
}
