/*
 * Checks how amounts typed as text are read and written. FormatAmount turns a text into its
 * shortest form with at most two decimals, while ReadAmount turns it into a double. Both refuse
 * malformed texts with the same EConvertError message, so the bad inputs run through the two of
 * them against one expected text. The remaining tests cover a foreign locale, very long exponents
 * and the two key filters, which judge single characters and not whole texts.
 */
#include "application/Amounts.h"
#include "Growth.h"
#include "Overrides.h"
#include "base/Errors.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Quotes the text exactly as typed, blanks and control characters included, so the comparison
// fails if the message carries a trimmed copy.
QString invalidAmount(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的数值").arg(text);
}

} // namespace

TEST(FormatAmountTest, ExitRuleTable)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // The halves show why rounding has to work on the typed digits: 2.675 as a double lies
    // slightly below 2.675 and would round to 2.67, while the table wants 2.68. The 30-digit case
    // would likewise lose digits in a double.
    const Case cases[] = {
        // The table the exit rule must follow.
        {"12.5", "12.5"},
        {"3.10", "3.1"},
        {"007", "7"},
        {"0.5", ".5"},
        {"2.999", "3"},
        {"5.", "5"},
        {"1.005", "1.01"},
        {"12.345", "12.35"},
        {"12345678", "12345678"},
        {"0", "0"},
        {"0.00", "0"},
        {"0.001", "0"},
        {".", "0"},
        // Rounding on the decimal digits, a half away from zero.
        {"0.005", ".01"},
        {"0.0049999", "0"},
        {"0.995", "1"},
        {"99.995", "100"},
        {"2.675", "2.68"},
        {"1.0049", "1"},
        {".125", ".13"},
        {"-1.005", "-1.01"},
        {"-12.344", "-12.34"},
        {"-0.004", "0"},
        {"-0.005", "-.01"},
        {"-0", "0"},
        // Signs, blanks and exponents.
        {"+5", "5"},
        {"  12.5  ", "12.5"},
        {"1e2", "100"},
        {"1E2", "100"},
        {"1.5e-1", ".15"},
        {"125e-3", ".13"},
        {"5e-3", ".01"},
        {"1e+3", "1000"},
        {".5e1", "5"},
        {"5.e0", "5"},
        {".e5", "0"},
        {"0e999999999999999999", "0"},
        {"1e-400", "0"},
        {"1e-99999999999", "0"},
        {"000000000000000000000012.50000000000000000000", "12.5"},
        {"123456789012345678901234567890.125", "123456789012345678901234567890.13"},
        {"1e20", "100000000000000000000"},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // Caught inside the loop, so a text that is wrongly refused is reported by name and the
        // later rows still run.
        try {
            EXPECT_EQ(FormatAmount(typed), QString::fromUtf8(c.shown)) << c.typed;
        } catch (const EConvertError& e) {
            ADD_FAILURE() << c.typed << ": " << e.Message().toStdString();
        }
    }
}

TEST(ReadAmountTest, ValuesOfWellFormedTexts)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // An exponent too small for a double reads as zero and is no error; 1e400, too large, stands
    // in the malformed table below.
    const Case cases[] = {
        {"12.5", 12.5},  {".", 0.0},       {"5.", 5.0},     {".25", 0.25},
        {"-3", -3.0},    {"+3", 3.0},      {" 1e2 ", 100},  {"1.5e-1", 0.15},
        {"-2E+2", -200}, {"1e308", 1e308}, {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_DOUBLE_EQ(ReadAmount(QString::fromUtf8(c.text)), c.value) << c.text;
        } catch (const EConvertError& e) {
            ADD_FAILURE() << c.text << ": " << e.Message().toStdString();
        }
    }
}

TEST(ReadAmountTest, MalformedTextsRaiseTheConversionError)
{
    // Spaces around a number are accepted, but a tab or a line break is not. The largest double is
    // about 1.8e308, so 2e308 is refused, by FormatAmount too, although that one keeps long digit
    // strings exactly.
    const char* const cases[] = {
        "1..2",  "",     " ",        "-",      "+",
        "abc",   "1,5",  "12,345.6", "1.2.3",  "1e",
        "1e+",   "e5",   "+e5",      "1 2",    "1-",
        "--1",   "+-1",  "1e2.5",    "0x10",   "\t1",
        "1\n",   "１２", "1e400",    "-1e400", "1e99999999999999999999",
        "2e308", "INF",  "nan",
    };
    for (const char* text : cases) {
        const QString typed = QString::fromUtf8(text);
        for (int rule = 0; rule < 2; ++rule) {
            try {
                if (rule == 0)
                    ReadAmount(typed);
                else
                    FormatAmount(typed);
                // Reached when nothing was thrown; it records the failure and lets the loop go on.
                ADD_FAILURE() << "'" << text << "' was read (rule " << rule << ")";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), invalidAmount(typed)) << text;
            }
        }
    }
}

TEST(ReadAmountTest, SeparatorIsAFullStopWhateverTheLocale)
{
    // German uses the comma as decimal separator, so a reader that followed the locale would take
    // "12,5" and fail the last check. The named object keeps the override in force to the end of
    // the test.
    const ScopedOverride german = OverrideLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_DOUBLE_EQ(ReadAmount(u"12.5"), 12.5);
    EXPECT_EQ(FormatAmount(u"12.345"), QStringLiteral("12.35"));
    EXPECT_THROW(ReadAmount(u"12,5"), EConvertError);
}

// An exponent of any length is read in time that grows with its digits, not faster.
TEST(ReadAmountTest, HugeExponentsAreRejectedInLinearTime)
{
    // A hundred thousand nines fit no integer type, so the exponent cannot simply be converted.
    // Its sign decides the outcome: out of range upwards is an error, downwards is zero.
    const QString text = QStringLiteral("1e") + QString(100000, u'9');
    EXPECT_THROW(FormatAmount(text), EConvertError);
    EXPECT_EQ(FormatAmount(QStringLiteral("1e-") + QString(100000, u'9')), QStringLiteral("0"));

    const TGrowth growth = MeasureGrowth(
        [](long long digits) {
            const QString nines(qsizetype(digits), u'9');
            EXPECT_THROW(FormatAmount(QStringLiteral("1e") + nines), EConvertError);
            EXPECT_EQ(FormatAmount(QStringLiteral("1e-") + nines), QStringLiteral("0"));
        },
        25000);
    EXPECT_LT(growth.ratio(), kLinearGrowth) << growth;
}

TEST(KeyFilterTest, AdmittedCharacters)
{
    // Character 8 is Backspace, which has to pass or typing could not be corrected. The filter is
    // narrower than the reader: signs, blanks and the exponent letter are refused as keys, though
    // FormatAmount accepts them within a text.
    for (char16_t c = 0; c < 128; ++c) {
        const bool digit = c >= u'0' && c <= u'9';
        EXPECT_EQ(AmountKeyAdmitted(QChar(c)), digit || c == u'.' || c == 8) << int(c);
        EXPECT_EQ(PostcodeKeyAdmitted(QChar(c)), digit || c == 8) << int(c);
    }
    // Control characters of Ctrl+C, Ctrl+V, Ctrl+X, and wide characters, stay out.
    for (const QChar c : {QChar(3), QChar(0x16), QChar(0x18), QChar(0x7f), QChar(u'０'),
                          QChar(u'。'), QChar(u'\u3000')}) {
        EXPECT_FALSE(AmountKeyAdmitted(c)) << int(c.unicode());
        EXPECT_FALSE(PostcodeKeyAdmitted(c)) << int(c.unicode());
    }
}
