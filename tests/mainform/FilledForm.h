#pragma once

// Every required field of the window given a value, so that a save gets past validation.
#include "mainform/UnitMain.h"

#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

inline void fillRequired(TfrmQuelt& form, const QString& text = QStringLiteral("12"))
{
    for (TFlatEdit* edit : form.findChildren<TFlatEdit*>())
        if (edit != form.edtAttach && !edit->objectName().startsWith(QLatin1String("edtAttach")))
            edit->setText(text);
    form.meXmyjnr->SetText(text);
    form.meTjcg->SetText(text);
    form.CityName->SetItemIndex(0);
    form.schoolrecordcomb->SetItemIndex(0);
}
