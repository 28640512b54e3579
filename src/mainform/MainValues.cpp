// The form's values as one application, read from the controls through the field table,
// and whether they are those last saved or loaded.
#include "mainform/UnitMain.h"

#include "document/UnitXML.h"

#include <QFileInfo>

namespace {

// Whether two applications hold the same: every value alike, the attachments as the names
// they list (an empty row names nothing).
bool sameApplication(const TApplication& a, const TApplication& b)
{
    for (const TField& field : Fields()) {
        const bool same = field.Kind == TFieldKind::Attach ? a.AttachNames() == b.AttachNames()
                                                           : a.Value(field) == b.Value(field);
        if (!same)
            return false;
    }
    return true;
}

} // namespace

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
    return FXML && (FormValues() != FStored.Values || FAttachRows.Files() != FStored.AttachFiles);
}

void TfrmQuelt::RememberStoredForm(const QString& fileName)
{
    FStored.Values = FormValues();
    FStored.AttachFiles = FAttachRows.Files();
    FStored.FileName = fileName;
    FOwnFile = fileName;
    FStored.SavedAt = fileName.isEmpty() ? QDateTime() : QFileInfo(fileName).lastModified();
    FShown = FStored;
    // A file whose values the form cannot show as they are (a code that selects nothing)
    // is not what the form holds.
    if (!fileName.isEmpty() &&
        (!FXML || !sameApplication(FStored.Values, TApplication::FromDocument(*FXML))))
        FShown = TStoredForm();
    ShowFileInTitle(fileName);
    RecoveryBaselineMoved();
}

void TfrmQuelt::ForgetShownFile()
{
    FShown = TStoredForm();
}

bool TfrmQuelt::IsDraft() const
{
    if (FShown.FileName.isEmpty() || !FXML)
        return true;
    const QFileInfo file(FShown.FileName);
    if (!file.exists() || file.lastModified() != FShown.SavedAt)
        return true; // replaced or removed since
    return !sameApplication(FormValues(), FShown.Values) ||
           FAttachRows.Files() != FShown.AttachFiles;
}
