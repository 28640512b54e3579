#pragma once

// One application with every field filled, the coded ones with codes that select an item,
// for the tests of what reads an application apart from the window.
#include "application/Application.h"

#include <initializer_list>
#include <utility>

// The sample, with the given fields changed.
inline TApplication
SampleApplication(std::initializer_list<std::pair<const char16_t*, QString>> changes = {})
{
    TApplication a;
    const std::pair<const char16_t*, const char16_t*> values[] = {
        {u"kySort1", u"02"},
        {u"kySort2", u"0203"},
        {u"Place", u"1373"},
        {u"itemLevel", u"1"},
        {u"kyName", u"太湖蓝藻治理"},
        {u"declareDept", u"环科院"},
        {u"lawMan", u"王喆"},
        {u"lawManTel", u"025-1234"},
        {u"unitAdd", u"南京市"},
        {u"unitPost", u"210000"},
        {u"kyPrincipal", u"李四"},
        {u"chargeDept", u"环保厅"},
        {u"priMantitle", u"研究员"},
        {u"priHeadship", u"所长"},
        {u"devotion", u"12.5"},
        {u"applyOutlay", u"10"},
        {u"priPhone", u"025-5678"},
        {u"priEmail", u"li@example.cn"},
        {u"fillTime", u"2026-12-01"},
        {u"itemInvContent", u"第一行\r\n第二行"},
        {u"referFruit", u"报告"},
        {u"selffina", u"2.5"},
        {u"cellphone", u"13900000000"},
        {u"schoolrecord", u"03"},
        {u"attach", u"a.doc;b.pdf"},
    };
    for (const auto& [key, value] : values)
        a.SetValue(QStringView(key), QString::fromUtf16(value));
    for (const auto& [key, value] : changes)
        a.SetValue(QStringView(key), value);
    return a;
}
