#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Amounts in ten thousand yuan, as the three amount fields take them.
//
// An amount is read as: optional blanks, an optional "+" or "-", digits with at most one
// "." (digits may be missing on either side, "." alone reads as 0), an optional exponent
// ("E" or "e", optional sign, at least one digit), optional blanks. The separator is
// always ".", whatever the regional setting, since the key filter admits no other. A
// value beyond the range of a double is not an amount. Anything else throws
// EConvertError "'<text>' 不是有效的数值".

// The amount's value.
double ReadAmount(QStringView Text);

// The amount rounded to two decimals (a half away from zero, on its decimal digits), as
// the exit rule shows it: "-" when negative, the integer digits without leading zeros
// (none for 0), then "." and the fraction without trailing zeros when it is not zero.
// A value that rounds to zero gives "0", without a sign. Throws as ReadAmount.
QString FormatAmount(QStringView Text);

// Key filters: whether a typed character reaches the field.
bool AmountKeyAdmitted(QChar Key);   // backspace, "." and "0".."9"
bool PostcodeKeyAdmitted(QChar Key); // backspace and "0".."9"
