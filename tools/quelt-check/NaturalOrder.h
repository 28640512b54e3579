#pragma once

#include <QString>
#include <QStringView>

// Names in the order a file manager shows them: a run of digits counts by its value, so
// 申请人8 comes before 申请人79 and 第2份 before 第10份. Other characters compare by their
// code; names that differ only in leading zeros fall back to plain order, so the order is
// total and no two different names compare equal. Decimal digits of every script count
// (full-width ０-９ too). Negative, zero or positive, as a < b, a == b, a > b.
int NaturalCompare(QStringView a, QStringView b);

// Paths compared part by part ("/" between the parts), each part in natural order.
bool NaturalPathLess(QStringView a, QStringView b);
