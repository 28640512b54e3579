// What the office's check says about one application's values and attachments.
#include "SampleApplication.h"
#include "check/CheckApplication.h"
#include "check/CsvOutput.h"
#include "check/Template.h"
#include "check/XlsxOutput.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A fixed day is handed to each CheckValues call in place of the clock, so the date cases give the
// same result whenever the tests run. It is also the date filled() enters, which puts the passing
// application on the last day still accepted.
const QDate kToday(2025, 6, 1);

// Every field filled so that the application passes.
TApplication filled()
{
    // The two category codes must agree: 0104 begins with 01, the category set beside it. A case
    // that changes kySort1 alone to another listed category would leave the pair mismatched, which
    // is why the case for category 02 changes both.
    return SampleApplication({{u"kySort1", QStringLiteral("01")},
                              {u"kySort2", QStringLiteral("0104")},
                              {u"Place", QStringLiteral("1371")},
                              {u"fillTime", QStringLiteral("2025-06-01")}});
}

// The template is read on the first call and shared by the later ones. If the read fails, the
// failure is counted for the test that called first, and the others go on with whatever the load
// left in the limits.
const TLimits& templateLimits()
{
    static const TLimits limits = [] {
        TLimits read;
        QString error;
        // An ASSERT would not compile here: it returns without a value, and this lambda has to
        // return the limits.
        EXPECT_TRUE(LoadLimits(QStringLiteral(QUELT_TEMPLATE_SOURCE), &read, &error))
            << error.toStdString();
        return read;
    }();
    return limits;
}

// Keeps wording, order and number of the findings but drops Field and Severity. A finding with the
// wrong severity passes a comparison of these lists, so severity has a test of its own below.
QStringList textsOf(const TFindings& findings)
{
    QStringList texts;
    for (const TFinding& finding : findings)
        texts << finding.Text;
    return texts;
}

using Changes = std::vector<std::pair<QString, QString>>;

// Changes are laid over filled(), so a case names just the fields that differ. An empty expected
// list means the application must still pass.
struct ValueCase
{
    Changes changes;
    QStringList expected; // every finding's text, in order
};

// Each case starts from a new filled(), so no change carries over into the next one. EXPECT rather
// than ASSERT lets the remaining cases run after a mismatch.
void runCases(const std::vector<ValueCase>& cases)
{
    for (const ValueCase& c : cases) {
        TApplication a = filled();
        QStringList trace;
        for (const auto& [key, value] : c.changes) {
            a.SetValue(key, value);
            trace << key + u'=' + value;
        }
        // Names the case in a failure message by its changes, as in "kySort1=02 kySort2=0203".
        SCOPED_TRACE(trace.join(u' ').toStdString());
        EXPECT_EQ(textsOf(CheckValues(a, templateLimits(), kToday)), c.expected);
    }
}

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

} // namespace

// The baseline of the case tables: if this fails, the same stray findings turn up in their cases
// too, so look here first.
TEST(CheckValues, AFilledApplicationPasses)
{
    EXPECT_EQ(textsOf(CheckValues(filled(), templateLimits(), kToday)), QStringList());
}

// Blanks, tabs and line breaks count as empty, a full-width blank does not. The last case sets
// four fields in one order and expects their findings in another, since the list follows the
// validation and not the order of the changes.
TEST(CheckValues, RequiredFieldsInTheFormsOwnWords)
{
    runCases({
        {{{u"kyName"_s, u""_s}}, {u"课题名称：不能为空"_s}},
        {{{u"kyName"_s, u" \t\r\n"_s}}, {u"课题名称：不能为空"_s}},
        {{{u"kyName"_s, u"　"_s}}, {}}, // a full-width blank is text
        {{{u"lawMan"_s, u""_s}}, {u"法定代表人：法人代表不能为空"_s}},
        {{{u"cellphone"_s, u""_s}}, {u"手机：手机号不能为空"_s}},
        {{{u"itemInvContent"_s, u"\r\n\r\n"_s}}, {u"项目研究内容：不能为空"_s}},
        {{{u"Place"_s, u""_s}}, {u"地区：不能为空"_s}},
        {{{u"schoolrecord"_s, u""_s}}, {u"学历：不能为空"_s}},
        {{{u"applyOutlay"_s, u""_s}}, {u"申请经费：不能为空"_s}},
        // All are listed, in validation's order (neither the screen's nor the table's).
        {{{u"declareDept"_s, u""_s},
          {u"kyPrincipal"_s, u""_s},
          {u"Place"_s, u""_s},
          {u"selffina"_s, u""_s}},
         {u"地区：不能为空"_s, u"课题负责人：不能为空"_s, u"申报单位：不能为空"_s,
          u"自筹经费：不能为空"_s}},
    });
}

// A Chinese character takes two bytes: 25 of them make 50 and pass, one more letter makes 51. For
// the memo, 999 characters and a CRLF make 1998 + 2 = 2000, just allowed; 1000 and a CRLF make
// 2002.
TEST(CheckValues, ByteLimitsOfTheTemplateInCodePage936)
{
    runCases({
        {{{u"kyName"_s, repeated(u"蓝"_s, 25)}}, {}}, // 50 bytes: at the limit
        {{{u"kyName"_s, repeated(u"蓝"_s, 25) + u"a"_s}},
         {u"课题名称：长 51 字节，超过 50 字节的上限"_s}},
        {{{u"unitPost"_s, u"123456789"_s}}, {u"邮编：长 9 字节，超过 8 字节的上限"_s}},
        {{{u"itemInvContent"_s, repeated(u"内"_s, 1000)}}, {}},
        // A memo's line break is two bytes of the file.
        {{{u"itemInvContent"_s, repeated(u"内"_s, 999) + u"\r\n"_s}}, {}},
        {{{u"itemInvContent"_s, repeated(u"内"_s, 1000) + u"\r\n"_s}},
         {u"项目研究内容：长 2002 字节，超过 2000 字节的上限"_s}},
        // The limits are the template's: the amounts and the phone have none there.
        {{{u"cellphone"_s, repeated(u"1"_s, 60)}, {u"devotion"_s, repeated(u"1"_s, 20)}}, {}},
    });
}

// The first two digits of a sub-category name its category, so 0203 is refused under 01 though it
// is a listed code, and accepted under 02. An empty level passes where an empty region does not.
TEST(CheckValues, CodedValuesMustSelectAnItem)
{
    runCases({
        {{{u"Place"_s, u"9999"_s}}, {u"地区：代码 9999 不在列表中"_s}},
        {{{u"Place"_s, u"1383"_s}}, {}},
        {{{u"kySort1"_s, u""_s}}, {u"课题类别：不能为空"_s}},
        // Without a category the sub-category has nothing to belong to: one finding.
        {{{u"kySort1"_s, u"x"_s}}, {u"课题类别：代码 x 不是数字"_s}},
        {{{u"kySort1"_s, u"04"_s}}, {u"课题类别：代码 04 不在列表中"_s}},
        {{{u"kySort2"_s, u"0111"_s}}, {}},
        {{{u"kySort2"_s, u"0112"_s}}, {u"课题子类别：代码 0112 不在列表中"_s}},
        {{{u"kySort2"_s, u"0203"_s}}, {u"课题子类别：代码 0203 不属于课题类别 01"_s}},
        {{{u"kySort1"_s, u"02"_s}, {u"kySort2"_s, u"0203"_s}}, {}},
        {{{u"kySort2"_s, u"011"_s}}, {u"课题子类别：代码 011 不是四位数字"_s}},
        {{{u"kySort2"_s, u""_s}}, {u"课题子类别：课题类别不能为空"_s}},
        {{{u"itemLevel"_s, u""_s}}, {}}, // reads as the first item, as the form does
        {{{u"itemLevel"_s, u"3"_s}}, {u"项目级别：代码 3 不在列表中"_s}},
        {{{u"itemLevel"_s, u"-1"_s}}, {u"项目级别：代码 -1 不在列表中"_s}},
        {{{u"schoolrecord"_s, u"00"_s}}, {}}, // "--请选择--" is a selection for the form
        {{{u"schoolrecord"_s, u"x"_s}}, {u"学历：代码 x 不是数字"_s}},
        {{{u"schoolrecord"_s, u"06"_s}}, {u"学历：代码 06 不在列表中"_s}},
    });
}

// The day itself is accepted and the next one refused. Months and days need two digits, and 29
// February must exist in its year: 2024 has it, 2023 does not. An empty date gets the
// required-field text alone.
TEST(CheckValues, TheDateIsARealDayNotInTheFuture)
{
    runCases({
        {{{u"fillTime"_s, u"2025-06-01"_s}}, {}}, // today
        {{{u"fillTime"_s, u"2024-02-29"_s}}, {}},
        {{{u"fillTime"_s, u"2025-06-02"_s}}, {u"填报日期：日期 2025-06-02 晚于今天"_s}},
        {{{u"fillTime"_s, u"2023-02-29"_s}},
         {u"填报日期：日期 2023-02-29 不是有效日期（应为 YYYY-MM-DD）"_s}},
        {{{u"fillTime"_s, u"2024/03/05"_s}},
         {u"填报日期：日期 2024/03/05 不是有效日期（应为 YYYY-MM-DD）"_s}},
        {{{u"fillTime"_s, u"2024-3-5"_s}},
         {u"填报日期：日期 2024-3-5 不是有效日期（应为 YYYY-MM-DD）"_s}},
        {{{u"fillTime"_s, u""_s}}, {u"填报日期：不能为空"_s}},
    });
}

// Equal amounts draw no finding; the outlay has to exceed the total, as 100.5 does 100. Zero,
// surrounding blanks and exponent notation are accepted.
TEST(CheckValues, AmountsAreNumbersNotNegative)
{
    runCases({
        {{{u"devotion"_s, u"1..2"_s}}, {u"总投入：金额 1..2 不是数字"_s}},
        {{{u"devotion"_s, u"1,5"_s}}, {u"总投入：金额 1,5 不是数字"_s}},
        {{{u"selffina"_s, u"-3"_s}}, {u"自筹经费：金额 -3 为负数"_s}},
        {{{u"selffina"_s, u"0"_s}}, {}},
        {{{u"devotion"_s, u" 12.5 "_s}}, {}},
        {{{u"devotion"_s, u"1e2"_s}}, {}}, // read as the form reads it
        {{{u"devotion"_s, u"100"_s}, {u"applyOutlay"_s, u"100"_s}}, {}},
        {{{u"devotion"_s, u"100"_s}, {u"applyOutlay"_s, u"100.5"_s}},
         {u"申请经费：100.5 万元多于总投入 100 万元"_s}},
        // An amount that does not read is compared with nothing.
        {{{u"devotion"_s, u"x"_s}, {u"applyOutlay"_s, u"100.5"_s}}, {u"总投入：金额 x 不是数字"_s}},
    });
}

// Severity is checked here: the unlisted region is a problem, while 20 asked for out of a total of
// 10 is a warning.
TEST(CheckValues, OnlyTheOutlayAboveTheTotalIsAWarning)
{
    TApplication a = filled();
    a.SetValue(u"devotion", u"10"_s);
    a.SetValue(u"applyOutlay", u"20"_s);
    a.SetValue(u"Place", u"9999"_s);
    const TFindings found = CheckValues(a, templateLimits(), kToday);
    // Must stop the test on a mismatch, as the two elements are indexed right below.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Field, u"地区"_s);
    EXPECT_EQ(found[0].Severity, TFinding::Problem);
    EXPECT_EQ(found[1].Field, u"申请经费"_s);
    EXPECT_EQ(found[1].Severity, TFinding::Warning);
}

// A code of 5000 digits must give one finding whose whole text stays under 120 characters, with an
// ellipsis where the value was cut.
TEST(CheckValues, LongValuesAreQuotedShort)
{
    TApplication a = filled();
    a.SetValue(u"Place", u"9"_s.repeated(5000));
    const QStringList texts = textsOf(CheckValues(a, templateLimits(), kToday));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_LT(texts[0].size(), 120);
    EXPECT_TRUE(texts[0].contains(u'…'));
}

// The check asks a function for the state of each name, so a map can play the folder and no files
// are needed on disk.
TEST(CheckAttachments, EveryNameIsASafeNonEmptyRegularFile)
{
    const std::map<QString, TFileState> folder = {
        {u"a.doc"_s, {TFileState::Regular, 10}},
        {u"b.pdf"_s, {TFileState::Regular, 1}},
        {u"空白.doc"_s, {TFileState::Regular, 0}},
        {u"资料"_s, {TFileState::NotRegular, 0}},
    };
    // A name the map lacks gets a default-built TFileState, which the check has to report as
    // missing from the folder.
    const auto lookup = [&folder](const QString& name) {
        const auto found = folder.find(name);
        return found == folder.end() ? TFileState() : found->second;
    };
    const std::pair<const char16_t*, QStringList> cases[] = {
        {u"a.doc;b.pdf", {}},
        {u";a.doc; b.pdf ;", {}}, // an empty first row, blanks and a trailing ";"
        {u"", {}},
        {u"a.doc;缺少.pdf", {u"附件：文件夹中没有“缺少.pdf”"_s}},
        {u"空白.doc", {u"附件：“空白.doc”是空文件"_s}},
        {u"资料", {u"附件：“资料”不是普通文件"_s}},
        {u"缺少.pdf;缺少.pdf", {u"附件：文件夹中没有“缺少.pdf”"_s}}, // told once
    };
    for (const auto& [value, expected] : cases) {
        TApplication a = filled();
        a.SetValue(u"attach", QString::fromUtf16(value));
        SCOPED_TRACE(QString::fromUtf16(value).toStdString());
        EXPECT_EQ(textsOf(CheckAttachments(a, lookup)), expected);
    }
    // The lookup used here calls every name a regular file of one byte, so a finding can come from
    // the name alone.
    for (const char16_t* unsafe :
         {u"../a.doc", u"..", u".", u"sub/a.doc", u"sub\\a.doc", u"c:a.doc"}) {
        TApplication a = filled();
        a.SetValue(u"attach", QString::fromUtf16(unsafe));
        int looked = 0;
        const TFindings found = CheckAttachments(a, [&](const QString&) {
            ++looked;
            return TFileState{TFileState::Regular, 1};
        });
        SCOPED_TRACE(QString::fromUtf16(unsafe).toStdString());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].Text.startsWith(u"附件：文件名“"_s + QString::fromUtf16(unsafe) +
                                             u"”不安全"_s))
            << found[0].Text.toStdString();
        EXPECT_EQ(looked, 0); // an unsafe name is never looked up
    }
}

// The "'" goes in front of the value before quoting, so it ends up inside the quotes, and quotes
// in the value are doubled. With isText false a leading minus is left alone.
TEST(CsvOutput, FieldsAreQuotedAsRfc4180AndFormulasDisarmed)
{
    const std::tuple<QString, bool, QString> cases[] = {
        {u"南京"_s, true, u"南京"_s},
        {u""_s, true, u""_s},
        {u"a,b"_s, true, u"\"a,b\""_s},
        {u"说\"好\""_s, true, u"\"说\"\"好\"\"\""_s},
        {u"一\r\n二"_s, true, u"\"一\r\n二\""_s},
        {u"=HYPERLINK(\"x\")"_s, true, u"\"'=HYPERLINK(\"\"x\"\")\""_s},
        {u"+86 139"_s, true, u"'+86 139"_s},
        {u"@SUM(A1)"_s, true, u"'@SUM(A1)"_s},
        {u"--请选择--"_s, true, u"'--请选择--"_s},
        {u"-3"_s, false, u"-3"_s}, // a number stays a number
    };
    for (const auto& [value, isText, expected] : cases)
        EXPECT_EQ(CsvField(value, isText), expected) << value.toStdString();
}

// A full-width character counts two columns: "（12）" is 2 + 1 + 1 + 2 = 6. Several lines count as
// the longest one, 8 here rather than a sum. The last character takes two UTF-16 units yet still
// has width 2.
TEST(XlsxOutput, WidthsCountChineseCharactersTwice)
{
    EXPECT_EQ(DisplayWidth(u"abc"_s), 3);
    EXPECT_EQ(DisplayWidth(u"课题名称"_s), 8);
    EXPECT_EQ(DisplayWidth(u"（12）"_s), 6);
    EXPECT_EQ(DisplayWidth(u"ab\r\n课题名称\nx"_s), 8); // the longest line
    EXPECT_EQ(DisplayWidth(u"𠀀"_s), 2);
}
