/*
 * Checks the application template itself: its keys, limits, encoding and the copy in the build
 * tree. The table of limits is the reference, compared with the loaded records and used again to
 * fill in every key and read it back from a saved file. The paths of the template and its copy are
 * fixed when the tests are compiled. A change to the template's keys or limits needs the same
 * change in the table.
 */
#include "DocumentTestFiles.h"
#include "document/UnitXML.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <map>

namespace {

// Every key the form reads or writes, with the limit the template gives it (0: none).
const std::map<QString, qint32> TemplateLimits = {
    {u"kySort1"_s, 0},      {u"kySort2"_s, 0},           {u"Place"_s, 0},
    {u"itemLevel"_s, 0},    {u"kyName"_s, 50},           {u"declareDept"_s, 50},
    {u"lawMan"_s, 50},      {u"lawManTel"_s, 50},        {u"unitAdd"_s, 50},
    {u"unitPost"_s, 8},     {u"kyPrincipal"_s, 50},      {u"chargeDept"_s, 50},
    {u"priMantitle"_s, 50}, {u"priHeadship"_s, 50},      {u"devotion"_s, 0},
    {u"applyOutlay"_s, 0},  {u"priPhone"_s, 50},         {u"priEmail"_s, 50},
    {u"fillTime"_s, 0},     {u"itemInvContent"_s, 2000}, {u"referFruit"_s, 2000},
    {u"selffina"_s, 0},     {u"cellphone"_s, 0},         {u"schoolrecord"_s, 0},
    {u"attach"_s, 0},
};

const QString Template = QStringLiteral(QUELT_TEMPLATE_SOURCE);

TEST(Template, HoldsOneRecordPerKeyWithItsLimit)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(Template)) << document.ErrorText().toStdString();
    ASSERT_EQ(document.Records().Count(), qsizetype(TemplateLimits.size()));
    std::map<QString, qint32> found;
    for (qsizetype i = 0; i < document.Records().Count(); ++i) {
        const TXMLRecord& r = document.Records().Items(i);
        SCOPED_TRACE(r.Key.toStdString());
        // A key seen before is not inserted and fails here. This comparison respects case, so two
        // keys differing only in case would pass it.
        EXPECT_TRUE(found.emplace(r.Key, r.MaxLength).second) << "key twice";
        EXPECT_TRUE(r.Value.isEmpty());
        EXPECT_FALSE(r.Extra.isEmpty());
        // The lookup returns the first match in any case, so this catches keys that differ only in
        // case if their limits differ.
        EXPECT_EQ(document.GetMaxLength(r.Key), r.MaxLength);
    }
    EXPECT_EQ(found, TemplateLimits);
}

TEST(Template, IsGB2312WithItsDeclaration)
{
    QFile file(Template);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    // ICU's "GB2312" is EUC-CN proper: the captions stay inside the narrower set.
    QStringDecoder strict("GB2312", QStringConverter::Flag::Stateless);
    // Decoding happens when the result becomes a string, so the error flag means something only
    // after this line.
    const QString text = strict.decode(bytes);
    EXPECT_FALSE(strict.hasError());
    EXPECT_TRUE(text.contains(u"<Caption>课题名称</Caption>"_s));
}

TEST_F(DocumentFiles, TemplateTakesEveryValueAndGivesItBack)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(Template));
    // Each value contains its own key, so mixed-up records would show. For unitPost the value has
    // 12 characters against a limit of 8: setting and saving do not cut values to the limit.
    for (const auto& [key, limit] : TemplateLimits)
        document.SetValue(key, key + u" 值 \U0001F600"_s);
    const QString out = path(u"application.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    for (const auto& [key, limit] : TemplateLimits) {
        EXPECT_EQ(again.GetValue(key), key + u" 值 \U0001F600"_s);
        EXPECT_EQ(again.GetMaxLength(key), limit);
    }
}

TEST(Template, BuildTreeHoldsACopyNextToThePrograms)
{
    QFile source(Template);
    QFile built(QStringLiteral(QUELT_TEMPLATE_BUILT));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << QUELT_TEMPLATE_BUILT;
    // The bytes are compared, so an outdated copy or changed line ends fail.
    EXPECT_EQ(built.readAll(), source.readAll());
}

} // namespace
