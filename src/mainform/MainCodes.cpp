// The coded lists: their contents, the category cascade, and the stored codes.
#include "mainform/UnitMain.h"

#include "application/CodedValues.h"
#include "base/Errors.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/Dialogs.h"

namespace {

// Replaces the whole content, so a list that already has items can be filled again; a selected of
// -1 leaves nothing chosen.
void fillList(TComboBox* list, const QStringList& items, int selected)
{
    list->clear();
    list->addItems(items);
    // Adding to an empty list selects its first item; the design selection may differ.
    list->SetItemIndex(selected);
}

// The texts come in list order, so a position in the result is also the item's index in the list.
QStringList itemsOf(const TComboBox* list)
{
    QStringList items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace

// Runs once, from the constructor: a second run would connect the category's signal twice.
// cbKtlbAll must be filled before ResetCodedLists, which picks the sub-categories out of it, and
// the connection comes last so that filling cbKtlb1 does not start the cascade while cbKtlbAll is
// still empty.
void TfrmQuelt::FillCodedLists()
{
    fillList(cbKtlb1, CodedValues::CategoryItems(), 0);
    fillList(cbKtlbAll, CodedValues::MasterSubCategories(), -1);
    fillList(cbItemLevel, CodedValues::ItemLevelItems(), 0);
    fillList(schoolrecordcomb, CodedValues::EducationItems(), 0);
    fillList(CityName, CodedValues::RegionNames(), -1);
    fillList(CountryName, CodedValues::RegionCodes(), -1);
    fillList(cbktlb3, CodedValues::IndustryItems(), 0);
    fillList(cbktlb4, CodedValues::IndustryItems(), 0);
    ResetCodedLists();
    // Every change of the category refills, not only those the list reports as the user's:
    // Space through the base form and the program set the index without a Change, and
    // the sub-categories must never show another category's titles.
    connect(cbKtlb1, &QComboBox::currentIndexChanged, this, &TfrmQuelt::cbKtlb1Change);
}

// Puts back the opening selections without refilling the fixed lists, for start-up and for
// ClearForm. The indexes here have to agree with those in FillCodedLists.
void TfrmQuelt::ResetCodedLists()
{
    const std::pair<TComboBox*, int> opening[] = {
        {cbKtlb1, 0},   {cbKtlbAll, -1},   {cbItemLevel, 0}, {schoolrecordcomb, 0},
        {CityName, -1}, {CountryName, -1}, {cbktlb3, 0},     {cbktlb4, 0},
    };
    for (const auto& [list, index] : opening)
        list->SetItemIndex(index);
    // The category may have been the first already: its sub-categories as at start-up.
    FillSubCategories();
}

// Rebuilds the list from the master list for the current category. The earlier choice is lost: the
// first title is selected afterwards, so a caller that wants another one sets it after this call.
void TfrmQuelt::FillSubCategories()
{
    cbktlb2->clear();
    cbktlb2->clearEditText();
    cbktlb2->addItems(CodedValues::SubCategoryTitles(itemsOf(cbKtlbAll), cbKtlb1->ItemIndex()));
    cbktlb2->SetItemIndex(0);
}

void TfrmQuelt::cbKtlb1Change()
{
    FillSubCategories();
}

// The last step of PrepareSave; false stops the save after the user has been told.
bool TfrmQuelt::CheckSubCategory()
{
    const int category = cbKtlb1->ItemIndex();
    const int sub = cbktlb2->ItemIndex();
    // A missing selection is the save flow's own check.
    if (category < 0 || sub < 0)
        return true;
    const QString shown = cbktlb2->itemText(sub);
    // The title on screen goes in with the code, so the pair is not judged by its numbers alone.
    if (CodedValues::FitSubCategory(category, MakeSubCategoryCode(category, sub), &shown) ==
        CodedValues::TSubCategoryFit::Belongs)
        return true;
    Dialogs::message(QStringLiteral("课题子类别“%1”不属于课题类别“%2”，未保存任何文件。"
                                    "请重新选择课题子类别！")
                         .arg(cbktlb2->itemText(sub), cbKtlb1->itemText(category)),
                     QStringLiteral("提示"), Dialogs::Icon::Warning);
    cbktlb2->setFocus();
    return false;
}

// CheckSubCategory and EncodeKey both build the code here, so the code checked is the code stored.
QString TfrmQuelt::MakeSubCategoryCode(int CategoryIndex, int SubIndex)
{
    return CodedValues::MakeSubCategoryCode(CategoryIndex, SubIndex);
}

// Reads the control as it stands now and returns its code. A key whose field has no coding throws;
// IsCodedKey tells beforehand.
QString TfrmQuelt::EncodeKey(const QString& key) const
{
    const TField& field = FieldOf(key);
    switch (field.Coding) {
    case TFieldCoding::Category:
        return CodedValues::EncodeCategory(FFieldControls.List(field)->ItemIndex());
    case TFieldCoding::SubCategory:
        // The code depends on both lists, so the category is read here too.
        return MakeSubCategoryCode(cbKtlb1->ItemIndex(), FFieldControls.List(field)->ItemIndex());
    case TFieldCoding::Region:
        return CodedValues::EncodeRegion(FFieldControls.List(field)->ItemIndex(),
                                         itemsOf(CountryName));
    case TFieldCoding::ItemLevel:
        return CodedValues::EncodeItemLevel(FFieldControls.List(field)->ItemIndex());
    case TFieldCoding::Education:
        return CodedValues::EncodeSchoolRecord(FFieldControls.List(field)->ItemIndex());
    case TFieldCoding::FillDate:
        // Only the date is stored; the picker's time of day is dropped.
        return CodedValues::EncodeFillTime(FFieldControls.DatePicker(field)->DateTime().date());
    case TFieldCoding::None:
        break;
    }
    throw EQueltError(QStringLiteral("'%1' 不是编码字段").arg(key));
}

// The category has to be decoded before the sub-category: decoding it refills cbktlb2 and selects
// the first title, which would overwrite a sub-category set earlier.
void TfrmQuelt::DecodeKey(const QString& key, const QString& value)
{
    const TField& field = FieldOf(key);
    switch (field.Coding) {
    case TFieldCoding::Category:
        FFieldControls.List(field)->SetItemIndex(CodedValues::DecodeCategory(value));
        // The signal stays silent when the index does not change: with category 0 loaded over
        // category 0 while sub-category 3 is chosen, only this call brings the sub-category back
        // to 0.
        cbKtlb1Change();
        return;
    case TFieldCoding::SubCategory:
        // The value is decoded without regard to the category; whether the two belong together is
        // checked when saving.
        FFieldControls.List(field)->SetItemIndex(CodedValues::DecodeSubCategory(value));
        return;
    case TFieldCoding::Region:
        FFieldControls.List(field)->SetItemIndex(
            CodedValues::DecodeRegion(value, itemsOf(CountryName)));
        return;
    case TFieldCoding::ItemLevel:
        FFieldControls.List(field)->SetItemIndex(CodedValues::DecodeItemLevel(value));
        return;
    case TFieldCoding::Education:
        FFieldControls.List(field)->SetItemIndex(CodedValues::DecodeSchoolRecord(value));
        return;
    case TFieldCoding::FillDate:
        FFieldControls.DatePicker(field)->SetDateTime(CodedValues::DecodeFillTime(value));
        return;
    case TFieldCoding::None:
        break;
    }
    throw EQueltError(QStringLiteral("'%1' 不是编码字段").arg(key));
}

// An unknown key gives false instead of an error.
bool TfrmQuelt::IsCodedKey(const QString& key)
{
    const TField* field = FindField(key);
    return field && field->coded();
}
