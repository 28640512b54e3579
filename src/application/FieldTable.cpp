#include "application/FieldTable.h"

#include "base/Errors.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using K = TFieldKind;
using C = TFieldCoding;

// Field-map order. CheckOrder follows validation's own order (neither the tab order nor
// the screen's), the two category lists last, as Save asks for them after the rest;
// LoadOrder puts the category first, since choosing it refills the sub-categories, and the
// date after the texts; SheetOrder reads the sheet left to right, top to bottom, the two
// category lists sharing the first row. The sub-category's caption is for screen readers
// only: on the screen the category's caption stands for both lists.
constexpr std::array<TField, 25> kFields = {{
    {"kySort1", "cbKtlb1", u"课题类别 ：", u"课题类别", K::Coded, false, u"课题类别不能为空！", 20,
     0, C::Category, 0, "Label1"},
    {"kySort2", "cbktlb2", u"课题子类别：", u"课题子类别", K::Coded, false, u"课题类别不能为空！",
     21, 1, C::SubCategory, 0, "lbKtlb2"},
    {"Place", "CityName", u"地    区：", u"地区", K::Coded, false, u"地区不能为空！", 0, 2,
     C::Region, 4, "Label4"},
    {"itemLevel", "cbItemLevel", u"项目级别：", u"项目级别", K::Coded, false, nullptr, -1, 3,
     C::ItemLevel, -1, "lbItemLevel"},
    {"kyName", "edtKtmc", u"课题名称 ：", u"课题名称", K::Text, true, u"课题名称不能为空！", 1, 4,
     C::None, 1, "Label3"},
    {"declareDept", "edtSbdw", u"申报单位：", u"申报单位", K::Text, true, u"申报单位不能为空！", 5,
     5, C::None, 3, "lbSbdw"},
    {"lawMan", "edtFdbr", u"法定代表人 ：", u"法定代表人", K::Text, true, u"法人代表不能为空！", 2,
     6, C::None, 7, "Label5"},
    {"lawManTel", "edtFddbrdh", u"法定代表人电话：", u"法定代表人电话", K::Text, true,
     u"法定代表人电话不能为空！", 6, 7, C::None, 8, "lbfddbrdh"},
    {"unitAdd", "edtDwdz", u"单位地址 ：", u"单位地址", K::Text, true, u"单位地址不能为空！", 7, 8,
     C::None, 5, "Label7"},
    {"unitPost", "edtDwdzyb", u"邮    编：", u"邮编", K::Digits, true, u"邮编不能为空！", 8, 9,
     C::None, 2, "lbdwdzyb"},
    {"kyPrincipal", "edtKtfzr", u"课题负责人 ：", u"课题负责人", K::Text, true,
     u"课题负责人不能为空！", 3, 10, C::None, 9, "Label9"},
    {"chargeDept", "edtZgbm", u"主管部门：", u"主管部门", K::Text, true, u"主管部门不能为空！", 9,
     11, C::None, 6, "lbzgbm"},
    {"priMantitle", "edtZC", u"职  称：", u"职称", K::Text, true, u"职称不能为空！", 4, 12, C::None,
     14, "Label11"},
    {"priHeadship", "edtZw", u"职  务：", u"职务", K::Text, true, u"职务不能为空！", 10, 13,
     C::None, 13, "lbzw"},
    {"devotion", "edtZtr", u"总投入：", u"总投入", K::Amount, false, u"总投入不能为空！", 14, 16,
     C::None, 16, "Label15"},
    {"applyOutlay", "edtSqjf", u"申请经费：", u"申请经费", K::Amount, false, u"申请经费不能为空！",
     15, 17, C::None, 17, "lbsqjf"},
    {"priPhone", "edtDh", u"电  话：", u"电话", K::Text, true, u"电话不能为空！", 11, 18, C::None,
     11, "Label17"},
    {"priEmail", "edtEmail", u"电子邮箱：", u"电子邮箱", K::Text, true, u"电子邮箱不能为空！", 16,
     19, C::None, 12, "lbEmail"},
    {"fillTime", "dtpTbrq", u"填报日期：", u"填报日期", K::Date, false, nullptr, -1, 23,
     C::FillDate, 19, "Label19"},
    {"itemInvContent", "meXmyjnr", u"项目研究内容 ：", u"项目研究内容", K::Memo, true,
     u"项目研究内容不能为空！", 12, 14, C::None, 20, "Label13"},
    {"referFruit", "meTjcg", u"提交成果：", u"提交成果", K::Memo, true, u"提交成果不能为空！", 13,
     15, C::None, 21, "Label14"},
    {"selffina", "selfFina", u"自筹经费：", u"自筹经费", K::Amount, false, u"自筹经费不能为空！",
     19, 20, C::None, 18, "Label33"},
    {"cellphone", "cellphone", u"手  机：", u"手机", K::Text, false, u"手机号不能为空！", 17, 21,
     C::None, 10, "Label31"},
    {"schoolrecord", "schoolrecordcomb", u"学  历：", u"学历", K::Coded, false, u"学历不能为空！",
     18, 22, C::Education, 15, "Label32"},
    {"attach", "edtAttach", u"附        件：", u"附件", K::Attach, false, nullptr, -1, 24, C::None,
     22, "Label20"},
}};

// The fields that have a place in an order, sorted by it.
template <typename Place>
std::vector<const TField*> ordered(std::span<const TField> table, Place place)
{
    std::vector<const TField*> fields;
    for (const TField& field : table)
        if (place(field) >= 0)
            fields.push_back(&field);
    std::stable_sort(fields.begin(), fields.end(),
                     [&](const TField* a, const TField* b) { return place(*a) < place(*b); });
    return fields;
}

// The table in place and its orders, computed once for each table.
struct TTableInPlace
{
    std::span<const TField> fields;
    std::vector<const TField*> required;
    std::vector<const TField*> load;
    std::vector<const TField*> sheet;

    explicit TTableInPlace(std::span<const TField> table)
        : fields(table),
          required(ordered(table, [](const TField& f) { return f.Required ? f.CheckOrder : -1; })),
          load(ordered(table, [](const TField& f) { return f.LoadOrder; })),
          sheet(ordered(table, [](const TField& f) { return f.SheetOrder; }))
    {
    }
};

TTableInPlace& inPlace()
{
    static TTableInPlace table{std::span<const TField>(kFields)};
    return table;
}

} // namespace

std::span<const TField* const> RequiredFields()
{
    return inPlace().required;
}

std::span<const TField* const> FieldsInLoadOrder()
{
    return inPlace().load;
}

std::span<const TField* const> FieldsInSheetOrder()
{
    return inPlace().sheet;
}

std::span<const TField> Fields()
{
    return inPlace().fields;
}

std::span<const TField> BuiltInFields()
{
    return kFields;
}

const TField* FindField(QStringView key)
{
    for (const TField& field : Fields())
        if (key == QLatin1StringView(field.Key))
            return &field;
    return nullptr;
}

const TField* FieldLabelled(QStringView label)
{
    for (const TField& field : Fields())
        if (field.Label && label == QLatin1StringView(field.Label))
            return &field;
    return nullptr;
}

// For callers that count on the key being there: they get a reference to the table's own entry and
// need no null check, and a mistyped key shows up as an exception that names it.
const TField& FieldOf(QStringView key)
{
    if (const TField* field = FindField(key))
        return *field;
    throw EQueltError(QStringLiteral("字段表中没有键“%1”").arg(key));
}

const TField& FieldHeldBy(QStringView control)
{
    for (const TField& field : Fields())
        if (control == QLatin1StringView(field.Control))
            return field;
    throw EQueltError(QStringLiteral("字段表中没有控件“%1”").arg(control));
}

TFieldTableSwap::TFieldTableSwap(std::vector<TField> fields)
    : FFields(std::move(fields)), FPrevious(Fields())
{
    inPlace() = TTableInPlace(FFields);
}

TFieldTableSwap::~TFieldTableSwap()
{
    inPlace() = TTableInPlace(FPrevious);
}
