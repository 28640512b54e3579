#pragma once

#include <QString>
#include <QStringView>

// Names in the order a file manager shows them: a run of digits counts by its value, so
// 申请人8 comes before 申请人79 and 第2份 before 第10份; decimal digits of every script count
// (full-width ０-９ too). Other characters compare by their code, whatever the locale, so a
// run gives the same order on every machine. Of names that differ only in leading zeros the
// one with fewer comes first (1 before 01), so the order is total and no two different
// names compare equal. Negative, zero or positive, as a < b, a == b, a > b.
int NaturalCompare(QStringView a, QStringView b);

// Paths compared part by part ("/" between the parts), each part in natural order.
bool NaturalPathLess(QStringView a, QStringView b);
