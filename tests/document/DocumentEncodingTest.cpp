#include "DocumentTestFiles.h"
#include "document/UnitXML.h"
#include "document/XmlEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace {

QByteArray encoded(const QString& text, const char* encoding, bool bom = false)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                         : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        ADD_FAILURE() << "test text does not fit " << encoding;
    return bytes;
}

const QString Chinese = u"长江流域水污染防治"_s;

QString oneRecord(const QString& encoding, const QString& value)
{
    return documentXml(recordXml(u"kyName"_s, u"课题名称"_s, value, u"50"_s), encoding);
}

// How the bytes of a file are read: byte-order mark first, then the declaration, then UTF-8.
struct ReadCase
{
    const char* name;
    std::function<QByteArray()> bytes;
    QString value; // of "kyName"
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReadCase ReadCases[] = {
    {"GB2312", [] { return encoded(oneRecord(u"GB2312"_s, Chinese), "GBK"); }, Chinese},
    {"gb2312LowerCase", [] { return encoded(oneRecord(u"gb2312"_s, Chinese), "GBK"); }, Chinese},
    {"GBK", [] { return encoded(oneRecord(u"GBK"_s, Chinese), "GBK"); }, Chinese},
    // Beyond GB2312 proper, as Windows code page 936 reads it.
    {"GB2312HoldsAllOf936", [] { return encoded(oneRecord(u"GB2312"_s, u"鎔€"_s), "GBK"); },
     u"鎔€"_s},
    {"Windows936", [] { return encoded(oneRecord(u"windows-936"_s, Chinese), "GBK"); }, Chinese},
    {"CP936", [] { return encoded(oneRecord(u"CP936"_s, Chinese), "GBK"); }, Chinese},
    {"GB18030FourByteSequence",
     [] { return encoded(oneRecord(u"GB18030"_s, u"中\U0001F600"_s), "GB18030"); },
     u"中\U0001F600"_s},
    {"UTF8", [] { return oneRecord(u"UTF-8"_s, Chinese).toUtf8(); }, Chinese},
    {"utf8LowerCase", [] { return oneRecord(u"utf-8"_s, Chinese).toUtf8(); }, Chinese},
    {"NoEncodingIsUTF8",
     [] {
         return (u"<?xml version=\"1.0\"?><A>"_s + recordXml(u"kyName"_s, {}, Chinese, {}) +
                 u"</A>"_s)
             .toUtf8();
     },
     Chinese},
    {"NoDeclarationIsUTF8",
     [] {
         return (u"<!--x--><A>"_s + recordXml(u"kyName"_s, {}, Chinese, {}) + u"</A>"_s).toUtf8();
     },
     Chinese},
    {"UTF8ByteOrderMark", [] { return encoded(oneRecord(u"UTF-8"_s, Chinese), "UTF-8", true); },
     Chinese},
    {"UTF16LittleEndianMark",
     [] { return encoded(oneRecord(u"UTF-16"_s, Chinese), "UTF-16LE", true); }, Chinese},
    {"UTF16BigEndianMark",
     [] { return encoded(oneRecord(u"UTF-16"_s, Chinese), "UTF-16BE", true); }, Chinese},
    {"UTF16WithoutMark", [] { return encoded(oneRecord(u"UTF-16LE"_s, Chinese), "UTF-16LE"); },
     Chinese},
    {"UTF32Mark", [] { return encoded(oneRecord(u"UTF-32"_s, u"\U0001F600"_s), "UTF-32LE", true); },
     u"\U0001F600"_s},
    {"Latin1",
     [] {
         return encoded(
             documentXml(recordXml(u"kyName"_s, u"nom"_s, u"café"_s, {}), u"ISO-8859-1"_s),
             "ISO-8859-1");
     },
     u"café"_s},
    {"ShiftJIS",
     [] {
         return encoded(
             documentXml(recordXml(u"kyName"_s, u"名前"_s, u"日本語"_s, {}), u"Shift_JIS"_s),
             "Shift_JIS");
     },
     u"日本語"_s},
    // The mark tells how the bytes are; the declaration only how to write them back.
    {"MarkWinsOverDeclaration",
     [] { return encoded(oneRecord(u"GB2312"_s, u"한국"_s), "UTF-16LE", true); }, u"한국"_s},
};

class DocumentReading : public DocumentFiles, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(DocumentReading, ReadsTheTextInItsEncoding)
{
    const QString file = write(u"in.xml"_s, GetParam().bytes());
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(u"kyName"_s), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Encodings, DocumentReading, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase
{
    const char* name;
    QByteArray bytes;
    const char* errorPart;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

const UnreadableCase UnreadableCases[] = {
    {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><A/>", "x-klingon"},
    {"LocaleIsNoFileEncoding", "<?xml version=\"1.0\" encoding=\"Locale\"?><A/>", "Locale"},
    {"DeclaresUTF16ButIsNot", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><A/>", "UTF-16"},
    {"InvalidUTF8", "<?xml version=\"1.0\"?><A>\xC3\x28</A>", "UTF-8"},
    {"TruncatedUTF8", "<?xml version=\"1.0\"?><A/>\xE4\xB8", "UTF-8"},
};

class DocumentUnreadable : public DocumentFiles,
                           public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(DocumentUnreadable, FailsNamingFileAndEncoding)
{
    const QString file = write(u"in.xml"_s, GetParam().bytes);
    TOperateXML document;
    EXPECT_FALSE(document.LoadFromFile(file));
    EXPECT_EQ(document.Records().Count(), 0);
    EXPECT_TRUE(document.ErrorText().contains(file)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(QString::fromUtf8(GetParam().errorPart)))
        << document.ErrorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DocumentUnreadable, ::testing::ValuesIn(UnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that every one of the encodings below must bring back whole, including characters
// that code page 936 lacks (Hangul, emoji) and the characters of XML markup.
const QString Difficult = u"课题 한국어 \U0001F600 € é <&>\"' tab\there\r\nnext\rline\nend"_s;

struct WriteCase
{
    const char* declared;
    const char* bytesAre; // a Qt name for checking the file strictly
    QByteArray head;      // the file starts with these bytes
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.declared;
}

class DocumentWriting : public DocumentFiles, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(DocumentWriting, WritesInTheDeclaredEncodingAndReadsBackIntact)
{
    const WriteCase& c = GetParam();
    const QString declared = QString::fromLatin1(c.declared);
    const QString file = write(u"in.xml"_s, encoded(oneRecord(declared, u"old"_s), c.bytesAre,
                                                    QByteArray(c.bytesAre).startsWith("UTF-16")));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    document.SetValue(u"kyName"_s, Difficult);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();

    const QByteArray bytes = read(out);
    EXPECT_TRUE(bytes.startsWith(c.head)) << bytes.left(60).toStdString();
    // The file is valid in its own encoding, declaration included.
    const QByteArray body = bytes.sliced(bytes.startsWith("\xFF\xFE") ? 2 : 0);
    QStringDecoder strict(c.bytesAre, QStringConverter::Flag::Stateless);
    const QString text = strict.decode(body);
    EXPECT_FALSE(strict.hasError());
    EXPECT_TRUE(text.contains(u"encoding=\"%1\""_s.arg(declared))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"课题名称"_s));

    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.GetValue(u"kyName"_s), Difficult);
    EXPECT_EQ(again.Records().Items(0).Extra, u"课题名称"_s);
    EXPECT_EQ(again.GetMaxLength(u"kyName"_s), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DocumentWriting,
    ::testing::Values(WriteCase{"GB2312", "GBK", "<?xml version=\"1.0\" encoding=\"GB2312\"?>"},
                      WriteCase{"gbk", "GBK", "<?xml"}, WriteCase{"GB18030", "GB18030", "<?xml"},
                      WriteCase{"UTF-8", "UTF-8", "<?xml"},
                      WriteCase{"UTF-16", "UTF-16LE", QByteArray("\xFF\xFE<\0?\0", 6)}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.declared))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(DocumentFiles, CharactersMissingFromGB2312BecomeReferences)
{
    const QString file = write(u"in.xml"_s, encoded(oneRecord(u"GB2312"_s, {}), "GBK"));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    document.SetValue(u"kyName"_s, u"中\U0001F600한€"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    const QByteArray bytes = read(out);
    // 中 and € are in code page 936; the others are written as references, never as "?".
    EXPECT_TRUE(bytes.contains("<Value>\xD6\xD0&#x1F600;&#xD55C;\x80</Value>"))
        << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('?' + QByteArray("</Value>")));
}

TEST_F(DocumentFiles, MarkedFileIsWrittenInTheEncodingItsDeclarationNames)
{
    // Read as UTF-16 by its mark; its declaration says GB2312, so it goes back as GB2312, with
    // an attribute and a caption that GB2312 cannot hold written as references.
    const QString xml = documentXml(recordXml(u"한"_s, u"캡션"_s, u"v"_s, {}), u"GB2312"_s);
    const QString file = write(u"in.xml"_s, encoded(xml, "UTF-16LE", true));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    const QByteArray bytes = read(out);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    EXPECT_TRUE(bytes.contains("key=\"&#xD55C;\"")) << bytes.toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.Records().Items(0).Key, u"한"_s);
    EXPECT_EQ(again.Records().Items(0).Extra, u"캡션"_s);
}

// Where XML reads no character reference, a missing character cannot be written at all;
// the save fails rather than write a "?".
struct UnwritableCase
{
    const char* name;
    const char16_t* xml; // UTF-16 text, read by its mark, declaring GB2312
    const char* part;
};

void PrintTo(const UnwritableCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentUnwritable : public DocumentFiles,
                           public ::testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(DocumentUnwritable, SaveFailsAndWritesNothing)
{
    const QString file =
        write(u"in.xml"_s, encoded(QString::fromUtf16(GetParam().xml), "UTF-16LE", true));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    const QString out = write(u"out.xml"_s, "old content");
    EXPECT_FALSE(document.SaveToFile(out));
    EXPECT_EQ(read(out), QByteArray("old content"));
    EXPECT_TRUE(document.ErrorText().contains(u"U+D55C"_s)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(QString::fromUtf8(GetParam().part)))
        << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(out));
}

INSTANTIATE_TEST_SUITE_P(
    Places, DocumentUnwritable,
    ::testing::Values(
        UnwritableCase{
            "ElementName",
            u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A><F k=\"a\"><한/><v/><m/></F></A>",
            "a name"},
        UnwritableCase{"Comment", u"<?xml version=\"1.0\" encoding=\"GB2312\"?><!--한--><A/>",
                       "a comment"},
        UnwritableCase{"Instruction",
                       u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A><F k=\"a\"><c/><v/><m/><?pi "
                       u"한?></F></A>",
                       "a processing instruction"},
        UnwritableCase{"Cdata",
                       u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A><F "
                       u"k=\"a\"><c><![CDATA[한]]></c><v/><m/></F></A>",
                       "a CDATA section"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlEncoding, DeclaredEncoding)
{
    const struct
    {
        const char16_t* text;
        const char16_t* encoding;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A/>", u"GB2312"},
        {u"<?xml version='1.0' encoding='gbk' standalone='yes'?>", u"gbk"},
        {u"<?xml version=\"1.0\"\n   encoding = \"UTF-16\" ?>", u"UTF-16"},
        {u"<?xml version=\"1.0\"?><A encoding=\"GBK\"/>", u""},
        {u"<?xml version=\"1.0\"?>", u""},
        {u" <?xml version=\"1.0\" encoding=\"GBK\"?>", u""}, // not at the start
        {u"<?xml-stylesheet encoding=\"GBK\"?>", u""},       // another instruction
        {u"<?xml version=\"1.0\" encoding=\"GBK'?>", u""},   // quotes do not pair
        {u"<?xml version=\"1.0\" encoding=\"GBK", u""},      // never closed
        {u"<?xml version=\"1.0\" myencoding=\"GBK\"?>", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlfile::declaredEncoding(QString::fromUtf16(c.text)),
                  QString::fromUtf16(c.encoding))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(XmlEncoding, NamesOfCodePage936AllMeanGBK)
{
    for (const QString& name : {u"GB2312"_s, u"gb2312"_s, u"Gb2312"_s, u"GBK"_s, u"gbk"_s,
                                u"windows-936"_s, u"WINDOWS-936"_s, u"cp936"_s, u"CP936"_s}) {
        const std::optional<xmlfile::Encoding> e = xmlfile::resolve(name);
        ASSERT_TRUE(e) << name.toStdString();
        EXPECT_EQ(e->name, QByteArray("GBK"));
        EXPECT_EQ(e->label, name);
        EXPECT_FALSE(e->unicode);
    }
    EXPECT_FALSE(xmlfile::resolve(u"x-klingon"_s));
    EXPECT_FALSE(xmlfile::resolve(u"System"_s));
    EXPECT_FALSE(xmlfile::resolve(QString()));
}

} // namespace
