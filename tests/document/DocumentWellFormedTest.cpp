// What XML forbids fails to load, as a conforming reader refuses it; entities of the file's
// own internal subset are expanded as such a reader expands them, within a bound.
#include "DocumentTestFiles.h"
#include "document/UnitXML.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

QString faultData(const QString& name)
{
    return QStringLiteral(QUELT_FAULT_TEST_DATA "/") + name;
}

struct RefusedCase
{
    const char* file; // under tests/data/fault/invalid
    const char* why;  // the message holds it after the file's name
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.file;
}

const RefusedCase RefusedCases[] = {
    {"undefined-entity.xml", "不是格式正确的 XML：第 4 行第 61 列：引用了未定义的实体“nbsp”"},
    {"duplicate-attribute.xml", "属性“key”重复出现"},
    {"lt-in-attribute.xml", "属性值中含有“<”"},
    {"bare-ampersand.xml", "“&”之后不是实体引用"},
    {"cdata-end-in-text.xml", "正文中含有“]]>”"},
    {"raw-control-byte.xml", "第 3 行第 56 列：含有 XML 不允许的字符或字符引用"},
    {"gb2312-control-characters.xml", "含有 XML 不允许的字符或字符引用"},
    {"nul-reference.xml", "含有 XML 不允许的字符或字符引用"}, // pugixml cut the value there
    {"surrogate-reference.xml", "含有 XML 不允许的字符或字符引用"},
    {"nonchar-reference.xml", "含有 XML 不允许的字符或字符引用"},
    {"control-reference.xml", "含有 XML 不允许的字符或字符引用"},
    {"utf16-lone-surrogate.xml", "内容不是有效的 UTF-16LE 文本"},
    {"undeclared-entity-external-dtd.xml", "引用了未定义的实体“copy”（外部 DTD 不予读取）"},
    {"external-entity.xml", "引用了外部实体“secret”（外部实体不予读取）"},
    {"external-entity-in-attribute.xml", "属性值引用了外部实体“secret”"},
    {"unparsed-entity.xml", "在正文中引用了未解析实体“logo”"},
    {"entity-loop.xml", "实体循环引用"},
    {"entity-lt-in-attribute.xml", "属性值中含有“<”"},
    {"entity-unbalanced.xml", "元素没有结束"},
    {"billion-laughs.xml", "实体循环引用，或展开后过大"},
    {"billion-empty-laughs.xml", "实体循环引用，或展开后过大"},
    {"fuzz-long-declaration.xml", "不是格式正确的 XML：第 1 行第 7 列"},
    {"encoding-hz.xml", "文件声明的编码“HZ-GB-2312”不能用于 XML 文件"},
    {"encoding-imap-mailbox-name.xml", "文件声明的编码“IMAP-mailbox-name”不能用于 XML 文件"},
    {"encoding-iso-2022-kr.xml", "第 1 行第 1 列"}, // its escape comes before "<?xml"
};

class RefusedFiles : public DocumentFiles, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedFiles, FailInWordsAndKeepTheLastDocument)
{
    const QString file = faultData(u"invalid/"_s + QString::fromUtf8(GetParam().file));
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    const qsizetype before = document.Records().Count();
    EXPECT_FALSE(document.LoadFromFile(file));
    EXPECT_EQ(document.Records().Count(), before);
    EXPECT_TRUE(document.ErrorText().contains(file)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(QString::fromUtf8(GetParam().why)))
        << document.ErrorText().toStdString();
}

// The check keeps a parser of its own on each thread: nothing one file leaves in it may
// change what the next one reads, on one thread or on many at once.
TEST(WellFormedCheck, EachFileReadsAsIfItWereTheFirst)
{
    QStringList files{testData(u"compact.xml"_s), testData(u"pretty.xml"_s)};
    for (const RefusedCase& c : RefusedCases)
        files << faultData(u"invalid/"_s + QString::fromUtf8(c.file)) << files.first();
    const auto readAll = [&files] {
        QStringList outcomes;
        for (const QString& file : files) {
            TOperateXML document;
            outcomes << (document.LoadFromFile(file) ? u"loads"_s : document.ErrorText());
        }
        return outcomes;
    };
    const QStringList first = readAll();
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(first[i] == u"loads"_s, i < 2 || i % 2 == 1) << files[i].toStdString();
    EXPECT_EQ(readAll(), first); // again, on a thread that has read them all once

    std::vector<QStringList> outcomes(6);
    std::vector<std::thread> threads;
    for (QStringList& outcome : outcomes)
        threads.emplace_back([&outcome, &readAll] { outcome = readAll(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const QStringList& outcome : outcomes)
        EXPECT_EQ(outcome, first);
}

INSTANTIATE_TEST_SUITE_P(Invalid, RefusedFiles, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

struct Expected
{
    const char16_t* key;
    const char16_t* extra;
    const char16_t* value;
};

// The records a conforming reader (expat, xmllint --noent) finds in the file.
TEST_F(DocumentFiles, InternalEntitiesAreExpandedAsXmlReadsThem)
{
    const QString file = faultData(u"loads/internal-entities.xml"_s);
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    const Expected expected[] = {
        {u"declareDept", u"课题名称", u"环境保护研究所"},
        // "&#38;#38;" in the declaration is "&#38;" in the replacement text: one "&".
        {u"unitAdd", u"课题名称", u"环境保护研究所&<A>"},
        // Markup in an entity is markup; "&#60;" declared is "<" in the replacement text.
        {u"itemInvContent", u"课题名称", u"重点x"},
        // A carriage return from a reference stays one.
        {u"referFruit", u"课题名称", u"x\ry"},
        // In an attribute value, each white-space character of an entity is a blank.
        {u"ka b c  d", u"参数", u"a\nb\tc  d"},
    };
    ASSERT_EQ(document.Records().Count(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < document.Records().Count(); ++i) {
        SCOPED_TRACE(i);
        const TXMLRecord& r = document.Records().Items(i);
        EXPECT_EQ(r.Key, QString::fromUtf16(expected[i].key));
        EXPECT_EQ(r.Extra, QString::fromUtf16(expected[i].extra));
        EXPECT_EQ(r.Value, QString::fromUtf16(expected[i].value));
    }

    // Saved, the file holds the text the references stood for and reads the same.
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    for (qsizetype i = 0; i < document.Records().Count(); ++i) {
        EXPECT_EQ(again.Records().Items(i).Key, document.Records().Items(i).Key);
        EXPECT_EQ(again.Records().Items(i).Extra, document.Records().Items(i).Extra);
        EXPECT_EQ(again.Records().Items(i).Value, document.Records().Items(i).Value);
    }
}

// References are expanded where XML expands them and nowhere else.
TEST_F(DocumentFiles, EntityReferencesOnlyInContentAndAttributeValues)
{
    const QString file =
        write(u"in.xml"_s,
              "<!DOCTYPE A [<!ENTITY e \"E\"><!-- &e; in a comment of the subset -->]>\n"
              "<A><F k=\"&e;&amp;e;\"><c><![CDATA[&e;]]></c><v>&e;<!--&e;--><?pi &e;?>&amp;e;</v>"
              "<m>&#x31;</m></F></A>");
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    ASSERT_EQ(document.Records().Count(), 1);
    EXPECT_EQ(document.Records().Items(0).Key, u"E&e;"_s);
    EXPECT_EQ(document.Records().Items(0).Extra, u"&e;"_s);
    EXPECT_EQ(document.Records().Items(0).Value, u"E&e;"_s);
    EXPECT_EQ(document.Records().Items(0).MaxLength, 1);
}

// Expansion is bounded: a few entities cannot make the document grow without end.
TEST_F(DocumentFiles, ExpandedTextIsBounded)
{
    const QByteArray big = QString(350000, u'环').toUtf8(); // about 1 MB
    const auto referencing = [&](int times) {
        return "<!DOCTYPE A [<!ENTITY big \"" + big + "\">]><A><F k=\"a\"><c/><v>" +
               QByteArray("&big;").repeated(times) + "</v><m/></F></A>";
    };
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(write(u"ten.xml"_s, referencing(10))))
        << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(u"a"_s).size(), 3500000);
    const QString over = write(u"twenty.xml"_s, referencing(20));
    EXPECT_FALSE(document.LoadFromFile(over));
    EXPECT_EQ(document.ErrorText(),
              u"文件 %1 不是格式正确的 XML：实体展开后的文本超过 16 MB 的上限"_s.arg(over));
    EXPECT_EQ(document.GetValue(u"a"_s).size(), 3500000);
}

// Without any entity declared, the limits that guard expansion do not apply: files as deep
// and values as large as memory allows still load.
TEST_F(DocumentFiles, LargeAttributesAndCommentsWithoutEntities)
{
    const QByteArray large(12 * 1024 * 1024, 'x');
    const QString file =
        write(u"large.xml"_s, "<?xml version=\"1.0\"?><A><F k=\"" + large + "\"><!--" + large +
                                  "--><v><![CDATA[" + large + "]]></v><m/></F></A>");
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.Records().Items(0).Key.size(), large.size());
    EXPECT_EQ(document.Records().Items(0).Value.size(), large.size());
}

} // namespace
