#include "Application.h"

#include "AttachValue.h"
#include "CodedValues.h"
#include "Errors.h"
#include "TextRules.h"
#include "UnitXML.h"

namespace {

qsizetype indexOf(const TField& field)
{
    return &field - Fields().data();
}

TDecoded pick(int index, const QStringList& items)
{
    TDecoded decoded;
    decoded.Index = index;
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
        TDecoded failed;
        failed.Error = e.Message();
        return failed;
    }
}

} // namespace

TApplication::TApplication()
{
    FValues.resize(static_cast<qsizetype>(Fields().size()));
}

TApplication TApplication::FromDocument(const TOperateXML& document)
{
    TApplication application;
    for (const TField& field : Fields()) {
        const QString key = field.key();
        if (document.Records().Count() > 0 && document.HasKey(key))
            application.FValues[indexOf(field)] = document.GetValue(key);
        else
            application.FMissingKeys << key;
    }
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

TDecoded TApplication::Category() const
{
    return decode([&] { return CodedValues::DecodeCategory(Value(u"kySort1")); },
                  CodedValues::CategoryItems());
}

TDecoded TApplication::SubCategory() const
{
    const TDecoded category = Category();
    if (!category.Error.isEmpty())
        return category;
    return decode(
        [&] { return CodedValues::DecodeSubCategory(Value(u"kySort2")); },
        CodedValues::SubCategoryTitles(CodedValues::MasterSubCategories(), category.Index));
}

TDecoded TApplication::Region() const
{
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
    if (!category.inList())
        return false;
    const QString& code = Value(u"kySort2");
    return code.startsWith(CodedValues::CategoryPrefix(category.Index)) && SubCategory().inList();
}

QStringList TApplication::AttachNames() const
{
    QStringList parts;
    SplitText(QStringLiteral(";"), Value(u"attach"), parts);
    parts.removeAll(QString());
    return parts;
}

QString TApplication::DisplayText(const TField& field) const
{
    const QString key = field.key();
    if (key == u"kySort1")
        return Category().Title;
    if (key == u"kySort2")
        return SubCategory().Title;
    if (key == u"Place")
        return Region().Title;
    if (key == u"itemLevel")
        return ItemLevel().Title;
    if (key == u"schoolrecord")
        return Education().Title;
    if (field.Kind == TFieldKind::Attach)
        return AttachNames().join(u'；');
    return Value(key);
}

std::vector<const TField*> TApplication::MissingRequired() const
{
    std::vector<const TField*> ordered;
    for (const TField& field : Fields())
        if (field.Required)
            ordered.push_back(&field);
    std::sort(ordered.begin(), ordered.end(),
              [](const TField* a, const TField* b) { return a->CheckOrder < b->CheckOrder; });

    std::vector<const TField*> missing;
    for (const TField* field : ordered) {
        const bool empty =
            field->Kind == TFieldKind::Coded
                ? (field->key() == u"Place" ? Region().Index < 0 : Education().Index < 0)
                : TrimText(Value(field->key())).isEmpty();
        if (empty)
            missing.push_back(field);
    }
    return missing;
}
