#include "application/Amounts.h"

#include "base/Errors.h"

#include <QByteArray>

#include <charconv>
#include <system_error>

namespace {

// Exponents are saturated here while reading, so a text like "1e99999999999" costs no more
// than "1e999"; either lies far outside a double.
constexpr qint64 kExponentBound = 1'000'000;
// Decimal positions beyond which the value is outside a double (about 1.8e308 at most,
// about 4.9e-324 at least).
constexpr qint64 kLargestPoint = 400;
constexpr qint64 kSmallestPoint = -400;

// value = 0.Digits x 10^Point; Digits has no leading or trailing zeros, empty for zero.
struct Decimal
{
    // For example "12.50" gives Digits "125" and Point 2, and "0.05" gives Digits "5" and Point
    // -1.
    bool Negative = false;
    QByteArray Digits;
    qint64 Point = 0;
};

bool isDigit(QChar c)
{
    // QChar::isDigit would admit digits of other scripts, which the cast to char and the
    // subtraction of '0' in parseDecimal cannot take.
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void invalidAmount(QStringView text)
{
    throw EConvertError(InvalidFloatMessage(text));
}

void skipBlanks(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
}

Decimal parseDecimal(QStringView text)
{
    Decimal result;
    qsizetype pos = 0;
    skipBlanks(text, pos);
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        result.Negative = text[pos] == u'-';
        ++pos;
    }
    QByteArray digits;
    qint64 integerDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        digits += static_cast<char>(text[pos].unicode());
        ++integerDigits;
        ++pos;
    }
    bool separator = false;
    if (pos < text.size() && text[pos] == u'.') {
        separator = true;
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) {
            digits += static_cast<char>(text[pos].unicode());
            ++pos;
        }
    }
    // A lone "." passes as zero, while an empty text, "+" or "e5" stops here.
    if (digits.isEmpty() && !separator)
        invalidAmount(text);

    qint64 exponent = 0;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
            negativeExponent = text[pos] == u'-';
            ++pos;
        }
        const qsizetype first = pos;
        while (pos < text.size() && isDigit(text[pos])) {
            // Tested before the step, so the exponent stays at or below 9,999,999; further digits
            // are still consumed.
            if (exponent < kExponentBound)
                exponent = exponent * 10 + (text[pos].unicode() - u'0');
            ++pos;
        }
        if (pos == first)
            invalidAmount(text);
        if (negativeExponent)
            exponent = -exponent;
    }
    skipBlanks(text, pos);
    if (pos != text.size())
        invalidAmount(text);

    qsizetype begin = 0;
    while (begin < digits.size() && digits[begin] == '0')
        ++begin;
    qsizetype end = digits.size();
    while (end > begin && digits[end - 1] == '0')
        --end;
    result.Digits = digits.sliced(begin, end - begin);
    // For "0012.50e1" the digits are "001250": 4 integer digits less 2 leading zeros plus exponent
    // 1 give Point 3, so 0.125 x 10^3 = 125.
    result.Point = integerDigits - begin + exponent;
    if (result.Digits.isEmpty())
        result.Point = 0;
    return result;
}

// Reads the text and checks that its value lies within a double.
double toDouble(QStringView text, const Decimal& number)
{
    if (number.Digits.isEmpty() || number.Point < kSmallestPoint)
        return 0.0;
    if (number.Point > kLargestPoint)
        invalidAmount(text);
    // "+12.5 " becomes "0.125e2", since from_chars takes no blanks and no leading "+".
    const QByteArray canonical = (number.Negative ? QByteArray("-0.") : QByteArray("0.")) +
                                 number.Digits + 'e' + QByteArray::number(number.Point);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(canonical.constData(), canonical.constData() + canonical.size(), value);
    // from_chars reports too large and too small alike; Point tells them apart: 310 for "1e309",
    // -329 for "1e-330".
    if (error == std::errc::result_out_of_range) {
        if (number.Point > 0)
            invalidAmount(text);
        return 0.0; // below the smallest double: as good as zero
    }
    if (error != std::errc() || end != canonical.constData() + canonical.size())
        invalidAmount(text);
    return value;
}

// Adds one to a string of decimal digits.
void increment(QByteArray& digits)
{
    // Carries from the right: "199" becomes "200" and "99" becomes "100". An empty string becomes
    // "1", which FormatAmount needs for 0.005.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

} // namespace

double ReadAmount(QStringView Text)
{
    return toDouble(Text, parseDecimal(Text));
}

QString FormatAmount(QStringView Text)
{
    const Decimal number = parseDecimal(Text);
    toDouble(Text, number); // the same range as reading
    // Hundredths: the value times 100, rounded half away from zero on its digits.
    const qint64 keep = number.Point + 2;
    // A zero is an amount too ("no self-funding"): shown as "0", never as an empty field.
    if (number.Digits.isEmpty() || keep < 0)
        return QStringLiteral("0");
    QByteArray hundredths;
    if (keep >= number.Digits.size()) {
        hundredths = number.Digits + QByteArray(keep - number.Digits.size(), '0');
    } else {
        hundredths = number.Digits.left(keep);
        if (number.Digits[keep] >= '5')
            increment(hundredths);
    }
    if (hundredths.count('0') == hundredths.size())
        return QStringLiteral("0");
    if (hundredths.size() < 3)
        hundredths.prepend(QByteArray(3 - hundredths.size(), '0'));

    QByteArray integer = hundredths.left(hundredths.size() - 2);
    QByteArray fraction = hundredths.right(2);
    qsizetype zeros = 0;
    while (zeros < integer.size() && integer[zeros] == '0')
        ++zeros;
    integer.remove(0, zeros);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);

    QString result;
    if (number.Negative)
        result += u'-';
    result += QString::fromLatin1(integer);
    if (!fraction.isEmpty())
        result += u'.' + QString::fromLatin1(fraction);
    return result;
}

bool AmountKeyAdmitted(QChar Key)
{
    // Narrower than ReadAmount, which also accepts signs, exponents and blanks.
    return Key == u'\b' || Key == u'.' || isDigit(Key);
}

bool PostcodeKeyAdmitted(QChar Key)
{
    return Key == u'\b' || isDigit(Key);
}
