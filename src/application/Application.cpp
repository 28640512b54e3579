/*
 * Keeps one application as a list of stored texts in field-table order and works out what the
 * coded ones mean when asked. A field's address within the table gives its place in that list, so
 * lookups accept the table's own entries, not copies of them. Decoded results are computed afresh
 * on each call, so they follow the latest SetValue. Conversion errors caught while decoding travel
 * inside the result, while a field that does not fit the request throws.
 */
#include "application/Application.h"

#include "application/AttachValue.h"
#include "application/CodedValues.h"
#include "base/Errors.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"

#include <functional>
#include <vector>

namespace {

// The field's place in the table; a field of another table has none.
qsizetype indexOf(const TField& field)
{
    const std::span<const TField> fields = Fields();
    // std::less orders pointers even when they belong to different arrays, where a plain <
    // promises nothing; the subtraction below is valid only after this check.
    const std::less<const TField*> before;
    if (before(&field, fields.data()) || !before(&field, fields.data() + fields.size()))
        throw EQueltError(QStringLiteral("字段“%1”不在字段表中").arg(field.key()));
    return &field - fields.data();
}

TDecoded pick(int index, const QStringList& items)
{
    TDecoded decoded;
    decoded.Index = index;
    // A position outside the list keeps its Index but leaves Title null, which is what inList()
    // tests: position 7 in a list of 5 items is not in the list.
    if (index >= 0 && index < items.size())
        decoded.Title = items[index];
    return decoded;
}

// Runs a decode rule, turning its conversion error into the value's Error.
template <typename Rule> TDecoded decode(Rule rule, const QStringList& items)
{
    try {
        return pick(rule(), items);
    } catch (const EConvertError& e) {
        // Index stays -1 here, so callers that look only at Index see no selection.
        TDecoded failed;
        failed.Error = e.Message();
        return failed;
    }
}

// Whether a record's key answers to a table key, letters A to Z matched in any case.
bool sameKey(const QString& recordKey, const char* tableKey)
{
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    qsizetype i = 0;
    for (; tableKey[i] != '\0'; ++i) {
        if (i >= recordKey.size() ||
            fold(recordKey[i].unicode()) != fold(char16_t(static_cast<unsigned char>(tableKey[i]))))
            return false;
    }
    // The record's key must end here too: "Place2" does not answer to "Place".
    return i == recordKey.size();
}

} // namespace

TApplication::TApplication()
{
    FValues.resize(static_cast<qsizetype>(Fields().size()));
}

TApplication TApplication::FromDocument(const TOperateXML& document)
{
    // One pass over the records, each key matched as the document matches keys (A to Z in
    // any case, nothing else folded), the first record of a key winning.
    TApplication application;
    const std::span<const TField> fields = Fields();
    std::vector<bool> found(fields.size(), false);
    const TXMLRecords& records = document.Records();
    for (qsizetype r = 0; r < records.Count(); ++r) {
        const TXMLRecord& record = records.Items(r);
        for (size_t f = 0; f < fields.size(); ++f) {
            // The flag, not an empty value, marks a field as taken, so a first record with empty
            // text still wins over a later duplicate.
            if (!found[f] && sameKey(record.Key, fields[f].Key)) {
                found[f] = true;
                application.FValues[qsizetype(f)] = record.Value;
                break;
            }
        }
    }
    // Equality compares these keys as well, and SetValue does not remove one from the list.
    for (size_t f = 0; f < fields.size(); ++f)
        if (!found[f])
            application.FMissingKeys << fields[f].key();
    return application;
}

void TApplication::ToDocument(TOperateXML& document) const
{
    for (const TField& field : Fields()) {
        const QString key = field.key();
        if (document.HasKey(key))
            document.SetValue(key, FValues[indexOf(field)]);
    }
}

const QString& TApplication::Value(QStringView key) const
{
    return FValues[indexOf(FieldOf(key))];
}

const QString& TApplication::Value(const TField& field) const
{
    return FValues[indexOf(field)];
}

void TApplication::SetValue(QStringView key, const QString& value)
{
    FValues[indexOf(FieldOf(key))] = value;
}

void TApplication::SetValue(const TField& field, const QString& value)
{
    FValues[indexOf(field)] = value;
}

TDecoded TApplication::Category() const
{
    // The rule is passed as a lambda so that it runs inside decode's try; its items are evaluated
    // before that, outside it.
    return decode([&] { return CodedValues::DecodeCategory(Value(u"kySort1")); },
                  CodedValues::CategoryItems());
}

TDecoded TApplication::SubCategory() const
{
    const TDecoded category = Category();
    // Without a readable category there is no list to choose from, so its error stands for both.
    if (!category.Error.isEmpty())
        return category;
    return decode(
        [&] { return CodedValues::DecodeSubCategory(Value(u"kySort2")); },
        CodedValues::SubCategoryTitles(CodedValues::MasterSubCategories(), category.Index));
}

TDecoded TApplication::Region() const
{
    // The position found with the codes picks from the names, so both lists must keep the same
    // order.
    return pick(CodedValues::DecodeRegion(Value(u"Place"), CodedValues::RegionCodes()),
                CodedValues::RegionNames());
}

TDecoded TApplication::ItemLevel() const
{
    return decode([&] { return CodedValues::DecodeItemLevel(Value(u"itemLevel")); },
                  CodedValues::ItemLevelItems());
}

TDecoded TApplication::Education() const
{
    return decode([&] { return CodedValues::DecodeSchoolRecord(Value(u"schoolrecord")); },
                  CodedValues::EducationItems());
}

TDecodedDate TApplication::FillDate() const
{
    TDecodedDate result;
    const QString& value = Value(u"fillTime");
    // Leaves Error empty too, which tells an absent date from an unreadable one.
    if (TrimText(value).isEmpty())
        return result;
    try {
        result.Date = CodedValues::DecodeFillTime(value).date();
    } catch (const EConvertError& e) {
        result.Error = e.Message();
    }
    return result;
}

bool TApplication::SubCategoryBelongs() const
{
    const TDecoded category = Category();
    // inList() comes first, so only a category position that has a title reaches the fit test.
    return category.inList() && CodedValues::FitSubCategory(category.Index, Value(u"kySort2")) ==
                                    CodedValues::TSubCategoryFit::Belongs;
}

TDecoded TApplication::Selection(const TField& field) const
{
    switch (field.Coding) {
    case TFieldCoding::Category:
        return Category();
    case TFieldCoding::SubCategory:
        return SubCategory();
    case TFieldCoding::Region:
        return Region();
    case TFieldCoding::ItemLevel:
        return ItemLevel();
    case TFieldCoding::Education:
        return Education();
    case TFieldCoding::FillDate:
    case TFieldCoding::None:
        break;
    }
    throw EQueltError(QStringLiteral("字段“%1”不是列表").arg(field.title()));
}

QStringList TApplication::AttachNames() const
{
    QStringList parts;
    SplitText(QStringLiteral(";"), Value(u"attach"), parts);
    // An empty value splits into one empty part, and "a.pdf; ;b.pdf" into three; this leaves no
    // names and two.
    parts.removeAll(QString());
    return parts;
}

QString TApplication::DisplayText(const TField& field) const
{
    if (field.Kind == TFieldKind::Coded)
        return Selection(field).Title;
    if (field.Kind == TFieldKind::Attach)
        return AttachNames().join(u'；');
    return Value(field);
}

std::vector<const TField*> TApplication::MissingRequired() const
{
    std::vector<const TField*> missing;
    for (const TField* field : RequiredFields()) {
        // An unreadable code has Index -1 and so counts as missing, as does a sub-category whose
        // category does not read.
        const bool empty = field->Kind == TFieldKind::Coded ? Selection(*field).Index < 0
                                                            : TrimText(Value(*field)).isEmpty();
        if (empty)
            missing.push_back(field);
    }
    return missing;
}
