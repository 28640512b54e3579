// Required-field validation before a save.
#include "mainform/UnitMain.h"

#include "base/TextRules.h"
#include "platform/Combos.h"
#include "platform/Dialogs.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <variant>

namespace {

// What one test reads: a list's selection, or a text that must not be blank.
using Checked = std::variant<TComboBox*, TCustomFlatEdit*, TCustomMemo*>;

bool missing(const Checked& control)
{
    if (auto* const* list = std::get_if<TComboBox*>(&control))
        return (*list)->ItemIndex() < 0;
    if (auto* const* edit = std::get_if<TCustomFlatEdit*>(&control))
        return TrimText((*edit)->Text()).isEmpty();
    return TrimText(std::get<TCustomMemo*>(control)->Text()).isEmpty();
}

QWidget* widgetOf(const Checked& control)
{
    return std::visit([](auto* widget) -> QWidget* { return widget; }, control);
}

} // namespace

bool TfrmQuelt::CheckInput()
{
    // The order is neither the tab order nor the order on the screen.
    const std::pair<Checked, const char16_t*> tests[] = {
        {CityName, u"地区不能为空！"},
        {edtKtmc, u"课题名称不能为空！"},
        {edtFdbr, u"法人代表不能为空！"},
        {edtKtfzr, u"课题负责人不能为空！"},
        {edtZC, u"职称不能为空！"},
        {edtSbdw, u"申报单位不能为空！"},
        {edtFddbrdh, u"法定代表人电话不能为空！"},
        {edtDwdz, u"单位地址不能为空！"},
        {edtDwdzyb, u"邮编不能为空！"},
        {edtZgbm, u"主管部门不能为空！"},
        {edtZw, u"职务不能为空！"},
        {edtDh, u"电话不能为空！"},
        {meXmyjnr, u"项目研究内容不能为空！"},
        {meTjcg, u"提交成果不能为空！"},
        {edtZtr, u"总投入不能为空！"},
        {edtSqjf, u"申请经费不能为空！"},
        {edtEmail, u"电子邮箱不能为空！"},
        {cellphone, u"手机号不能为空！"},
        {schoolrecordcomb, u"学历不能为空！"},
        {selfFina, u"自筹经费不能为空！"},
    };
    for (const auto& [control, message] : tests) {
        if (!missing(control))
            continue;
        Dialogs::message(QString::fromUtf16(message), QStringLiteral("提示"),
                         Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        widgetOf(control)->setFocus();
        return false;
    }
    return true;
}
