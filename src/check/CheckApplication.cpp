/*
 * Checks the values and the attachments of one application and returns what it finds, each finding
 * under its field's title. CheckValues first reports missing required fields, then goes through
 * all fields for byte length and for the check their key or kind calls for, and last compares two
 * amounts. The helpers for codes and amounts stay silent on an empty value and leave it to the
 * first step. CheckAttachments asks a lookup supplied by the caller about the state of each file,
 * so this code opens none itself.
 */
#include "check/CheckApplication.h"

#include "application/Amounts.h"
#include "application/AttachValue.h"
#include "application/CodedValues.h"
#include "base/Cp936.h"
#include "base/Errors.h"
#include "base/MessageText.h"
#include "base/SystemReason.h"

#include <QSet>

#include <algorithm>

#include <optional>
#include <vector>

namespace {

QString titleOf(QStringView key)
{
    return FieldOf(key).title();
}

// Validation's own message after the title: "课题名称不能为空！" gives "不能为空", while
// "法人代表不能为空！" under 法定代表人 stays whole.
QString requiredText(const TField& field)
{
    QString message = field.requiredMessage();
    if (message.endsWith(u'！'))
        message.chop(1);
    const QString title = field.title();
    // The rest must be exactly this phrase, or the message is kept whole. sliced is in range
    // because startsWith was tested just before it.
    if (message.startsWith(title) && QStringView(message).sliced(title.size()) == u"不能为空")
        return QStringLiteral("不能为空");
    return message;
}

// Empty after the form's trim (nothing above code 32), without making the trimmed copy.
bool isEmpty(QStringView value)
{
    // A value with no characters counts as empty too. The limit of 32 is the same as in TrimText,
    // so both agree on what is blank.
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() <= 32; });
}

// An empty value is no code; the required ones among them are reported as missing.
void checkCode(TFindings& found, QStringView key, const QString& value, const TDecoded& decoded)
{
    if (isEmpty(value))
        return;
    const QString title = titleOf(key);
    // The decoding error is tested first, so a value that is no number gets this one finding and
    // not a second about the list.
    if (!decoded.Error.isEmpty())
        found.push_back(Found(title, QStringLiteral("代码 %1 不是数字").arg(QuoteValue(value))));
    else if (!decoded.inList())
        found.push_back(Found(title, QStringLiteral("代码 %1 不在列表中").arg(QuoteValue(value))));
}

void checkSubCategory(TFindings& found, const TApplication& application)
{
    const TDecoded category = application.Category();
    const QString& value = application.Value(u"kySort2");
    // Nothing to belong to (the category is reported), or empty (a required field).
    if (!category.inList() || isEmpty(value))
        return;
    const QString title = titleOf(u"kySort2");
    // category.Index is used only now that inList() has held. Each case returns, so a sub-category
    // gets at most one finding.
    switch (CodedValues::FitSubCategory(category.Index, value)) {
    case CodedValues::TSubCategoryFit::Belongs:
        return;
    case CodedValues::TSubCategoryFit::NotFourDigits:
        found.push_back(
            Found(title, QStringLiteral("代码 %1 不是四位数字").arg(QuoteValue(value))));
        return;
    case CodedValues::TSubCategoryFit::OtherCategory:
        found.push_back(Found(title, QStringLiteral("代码 %1 不属于课题类别 %2")
                                         .arg(value, QuoteValue(application.Value(u"kySort1")))));
        return;
    case CodedValues::TSubCategoryFit::NotInList:
        found.push_back(Found(title, QStringLiteral("代码 %1 不在列表中").arg(value)));
        return;
    }
}

void checkDate(TFindings& found, const QString& value, const QDate& today)
{
    const QString title = titleOf(u"fillTime");
    // Unlike the checks of codes and amounts, this one reports an empty value itself.
    if (isEmpty(value)) {
        found.push_back(Found(title, QStringLiteral("不能为空")));
        return;
    }
    // Today's date passes; only a later one is reported. A value that does not read as a date has
    // nothing to compare and gets the format finding alone.
    const std::optional<QDate> date = ReadStoredDate(value);
    if (!date)
        found.push_back(Found(
            title,
            QStringLiteral("日期 %1 不是有效日期（应为 YYYY-MM-DD）").arg(QuoteValue(value))));
    else if (*date > today)
        found.push_back(Found(title, QStringLiteral("日期 %1 晚于今天").arg(value)));
}

// The amount, or nothing when it is empty or does not read (then reported).
std::optional<double> checkAmount(TFindings& found, QStringView key, const QString& value)
{
    if (isEmpty(value))
        return std::nullopt; // a required field: reported as missing
    const QString title = titleOf(key);
    // The exception is caught here so that one unreadable amount becomes a finding and the
    // remaining fields are still checked.
    try {
        const double amount = ReadAmount(value);
        // A negative amount is reported and then withheld, so the comparison of the two amounts
        // does not use it. Zero is accepted.
        if (amount < 0) {
            found.push_back(Found(title, QStringLiteral("金额 %1 为负数").arg(QuoteValue(value))));
            return std::nullopt;
        }
        return amount;
    } catch (const EConvertError&) {
        found.push_back(Found(title, QStringLiteral("金额 %1 不是数字").arg(QuoteValue(value))));
        return std::nullopt;
    }
}

} // namespace

std::optional<QDate> ReadStoredDate(const QString& value)
{
    // The size is tested first, which keeps the fixed positions used below within the text.
    if (value.size() != 10 || value[4] != u'-' || value[7] != u'-')
        return std::nullopt;
    // Digits are checked one by one because toInt would also accept " 1" or "+1" as a month.
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (value[i] < u'0' || value[i] > u'9')
            return std::nullopt;
    const QDate date(QStringView(value).sliced(0, 4).toInt(),
                     QStringView(value).sliced(5, 2).toInt(),
                     QStringView(value).sliced(8, 2).toInt());
    // The shape alone lets through a month 00 or a 30th of February; QDate refuses them.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString QuoteValue(const QString& value)
{
    return QuoteForMessage(value, 80);
}

TFindings CheckValues(const TApplication& application, const TLimits& limits, const QDate& today)
{
    TFindings found;
    for (const TField* field : application.MissingRequired()) {
        // A coded value that is there but selects nothing is told by its code below.
        if (field->Kind == TFieldKind::Coded && !isEmpty(application.Value(field->key())))
            continue;
        found.push_back(Found(field->title(), requiredText(*field)));
    }

    // Both stay empty unless the loop reads a usable amount for them; if either is empty, the
    // comparison at the end is skipped.
    std::optional<double> devotion;
    std::optional<double> applied;
    for (const TField& field : Fields()) {
        const QString key = field.key();
        const QString& value = application.Value(field);
        // A limit of 0 or less means that the length is not checked.
        if (const qint32 limit = limits.value(key); limit > 0) {
            // Length is counted in code page 936, where a Chinese character takes two bytes: ten
            // of them make 20 and exceed a limit of 18. A value too long still goes through the
            // checks below and can get a second finding.
            const qsizetype bytes = cp936::byteLength(value);
            if (bytes > limit)
                found.push_back(
                    Found(field.title(),
                          QStringLiteral("长 %1 字节，超过 %2 字节的上限").arg(bytes).arg(limit)));
        }
        // Coded fields are told apart by key, since each is decoded in its own way; dates and
        // amounts go by kind. A field that fits no branch has only its length checked.
        if (key == u"kySort1")
            checkCode(found, key, value, application.Category());
        else if (key == u"kySort2")
            checkSubCategory(found, application);
        else if (key == u"Place")
            checkCode(found, key, value, application.Region());
        else if (key == u"itemLevel")
            checkCode(found, key, value, application.ItemLevel());
        else if (key == u"schoolrecord")
            checkCode(found, key, value, application.Education());
        else if (field.Kind == TFieldKind::Date)
            checkDate(found, value, today);
        else if (field.Kind == TFieldKind::Amount) {
            const std::optional<double> amount = checkAmount(found, key, value);
            if (key == u"devotion")
                devotion = amount;
            else if (key == u"applyOutlay")
                applied = amount;
        }
    }
    // Equal amounts pass: 5 of 5 gives nothing, 6 of 5 gives a warning. The message quotes the
    // values as they were entered, not the numbers read from them.
    if (devotion && applied && *applied > *devotion)
        found.push_back(Found(titleOf(u"applyOutlay"),
                              QStringLiteral("%1 万元多于总投入 %2 万元")
                                  .arg(QuoteValue(application.Value(u"applyOutlay")),
                                       QuoteValue(application.Value(u"devotion"))),
                              TFinding::Warning));
    return found;
}

TFindings CheckAttachments(const TApplication& application, const TFileLookup& lookup)
{
    TFindings found;
    const QString title = titleOf(u"attach");
    QSet<QString> told;
    for (const QString& name : application.AttachNames()) {
        // A name listed twice is reported once. Names are compared exactly, so two that differ in
        // case are looked up separately.
        if (told.contains(name))
            continue;
        told.insert(name);
        const QString quoted = QuoteValue(name);
        // An unsafe name is reported and never handed to lookup.
        if (!IsSafeAttachName(name)) {
            found.push_back(Found(
                title, QStringLiteral("文件名“%1”不安全（不能含“/”“\\”“:”，也不能是“.”或“..”）")
                           .arg(quoted)));
            continue;
        }
        const TFileState state = lookup(name);
        // The first state that applies gives the only finding for a name: a missing file is not
        // also called empty, and an empty one is told as such even where ReadError is set.
        if (state.Type == TFileState::Missing)
            found.push_back(Found(title, QStringLiteral("文件夹中没有“%1”").arg(quoted)));
        else if (state.Type == TFileState::NotRegular)
            found.push_back(Found(title, QStringLiteral("“%1”不是普通文件").arg(quoted)));
        else if (state.Size == 0)
            found.push_back(Found(title, QStringLiteral("“%1”是空文件").arg(quoted)));
        else if (state.ReadError != 0)
            found.push_back(Found(title, QStringLiteral("“%1”无法读取（%2）")
                                             .arg(quoted, SystemReasonText(state.ReadError))));
    }
    return found;
}
