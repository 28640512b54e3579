// Required-field validation before a save.
#include "mainform/UnitMain.h"

#include "base/TextRules.h"
#include "platform/Dialogs.h"

#include "platform/Combos.h"

bool TfrmQuelt::CheckInput()
{
    // The field table's order of the required fields, neither the tab order nor the order
    // on the screen; a list fails with nothing selected, a text when it is blank.
    for (const TField* field : RequiredFields()) {
        const bool missing = field->Kind == TFieldKind::Coded
                                 ? FFieldControls.List(*field)->ItemIndex() < 0
                                 : TrimText(FFieldControls.Text(*field)).isEmpty();
        if (!missing)
            continue;
        Dialogs::message(field->requiredMessage(), QStringLiteral("提示"),
                         Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        FFieldControls.Control(*field)->setFocus();
        return false;
    }
    return true;
}
