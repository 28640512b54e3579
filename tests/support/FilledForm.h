#pragma once

// The window's fields filled in, so that a save gets past validation.
#include "mainform/UnitMain.h"

#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QDate>

// Every required field given text (every edit but the attachment rows), the region and
// education chosen.
inline void fillRequired(TfrmQuelt& form, const QString& text = QStringLiteral("12"))
{
    for (TFlatEdit* edit : form.findChildren<TFlatEdit*>())
        if (edit != form.edtAttach && !edit->objectName().startsWith(QLatin1String("edtAttach")))
            edit->SetText(text);
    form.meXmyjnr->SetText(text);
    form.meTjcg->SetText(text);
    form.CityName->SetItemIndex(0);
    form.schoolrecordcomb->SetItemIndex(0);
}

// Every field filled in as an applicant would, a value of its own in each.
inline void FillCompleteForm(TfrmQuelt& form)
{
    form.cbKtlb1->SetItemIndex(0);
    form.cbKtlb1Change();
    form.cbktlb2->SetItemIndex(2);
    form.CityName->SetItemIndex(3);
    form.cbItemLevel->SetItemIndex(1);
    form.schoolrecordcomb->SetItemIndex(2);
    form.dtpTbrq->SetDate(QDate(2010, 6, 7));
    const std::pair<TFlatEdit*, const char16_t*> texts[] = {
        {form.edtKtmc, u"水污染治理研究"},
        {form.edtSbdw, u"环保所"},
        {form.edtFdbr, u"王五"},
        {form.edtFddbrdh, u"025-1234"},
        {form.edtDwdz, u"南京市北京路1号"},
        {form.edtDwdzyb, u"210000"},
        {form.edtKtfzr, u"张三"},
        {form.edtZgbm, u"环保厅"},
        {form.edtZC, u"研究员"},
        {form.edtZw, u"所长"},
        {form.edtZtr, u"12.5"},
        {form.edtSqjf, u"10"},
        {form.edtDh, u"025-5678"},
        {form.edtEmail, u"z@example.org"},
        {form.selfFina, u"2.5"},
        {form.cellphone, u"13900000000"},
    };
    for (const auto& [edit, text] : texts)
        edit->SetText(QString::fromUtf16(text));
    form.meXmyjnr->SetText(QStringLiteral("研究内容"));
    form.meTjcg->SetText(QStringLiteral("研究报告"));
}
