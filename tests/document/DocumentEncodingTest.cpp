#include "DocumentTestFiles.h"
#include "document/UnitXML.h"
#include "document/XmlEncoding.h"

#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace {

// Turns test text into the bytes of a file. The name goes to Qt's converter, not into the XML, so
// a case can declare one encoding and hold the bytes of another.
QByteArray encoded(const QString& text, const char* encoding, bool bom = false)
{
    // The byte-order mark is written on request alone. That lets the UTF-16LE bytes serve both the
    // cases that begin with FF FE and the one that has no mark.
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                         : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder.encode(text);
    // A character the encoding lacks would be replaced, and the test would go on with text it did
    // not mean to use. ADD_FAILURE is used because the ASSERT macros need a function that returns
    // void; the bytes are still returned and the test carries on.
    if (encoder.hasError())
        ADD_FAILURE() << "test text does not fit " << encoding;
    return bytes;
}

// Has to stand above ReadCases: that table copies it while globals are being initialized, and
// within one source file they are initialized in order of definition.
const QString Chinese = u"长江流域水污染防治"_s;

// Makes a document with a single record. The caption is Chinese, so this suits just the encodings
// that hold 课题名称; the Latin-1 and Shift_JIS cases build their record themselves. The "50" is what
// GetMaxLength returns after loading.
QString oneRecord(const QString& encoding, const QString& value)
{
    return documentXml(recordXml(u"kyName"_s, u"课题名称"_s, value, u"50"_s), encoding);
}

// How the bytes of a file are read: byte-order mark first, then the declaration, then UTF-8.
struct ReadCase
{
    const char* name;
    // A function rather than ready bytes, so that encoding happens inside the running test, where
    // a failure reported by encoded() belongs to that test and not to program start-up.
    std::function<QByteArray()> bytes;
    QString value; // of "kyName"
};

// googletest finds this overload by argument type and uses it to print the parameter. Without it
// the message would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The name passed to oneRecord is what the file declares, the last name what its bytes really are.
// For "GB2312" the bytes are made as GBK, which is how such files are expected to be read.
// UTF16WithoutMark has neither a mark nor ASCII-compatible bytes: it starts with "<", 0, "?", 0,
// and must still be recognized.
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
         // Built by hand because this declaration must carry no encoding at all, which leaves
         // UTF-8 as the last resort.
         return (u"<?xml version=\"1.0\"?><A>"_s + recordXml(u"kyName"_s, {}, Chinese, {}) +
                 u"</A>"_s)
             .toUtf8();
     },
     Chinese},
    {"NoDeclarationIsUTF8",
     [] {
         // The file starts with a comment instead of a declaration, so nothing at its start names
         // an encoding.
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
         // Uses a Latin caption in place of oneRecord's Chinese one, which ISO-8859-1 cannot hold
         // and which would make encoded() report a failure.
         return encoded(
             documentXml(recordXml(u"kyName"_s, u"nom"_s, u"café"_s, {}), u"ISO-8859-1"_s),
             "ISO-8859-1");
     },
     u"café"_s},
    {"ShiftJIS",
     [] {
         // Needs its own caption too: the simplified 课 of oneRecord's caption is not in Shift_JIS.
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
    // The bytes are made here, when the case runs. The load is asserted first, since a value
    // compared after a failed load would tell nothing about the encoding.
    const QString file = write(u"in.xml"_s, GetParam().bytes());
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(u"kyName"_s), GetParam().value);
}

// Test names may hold letters, digits and underscores only, so the names in the table must keep to
// these and be unique.
INSTANTIATE_TEST_SUITE_P(Encodings, DocumentReading, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase
{
    const char* name;
    // Plain bytes suffice here, as these cases are literals and need no encoder. A literal that
    // contains zero bytes must be given with its length, or QByteArray would end at the first
    // zero.
    QByteArray bytes;
    // Held as UTF-8, because some of the expected messages are Chinese; the test converts it with
    // fromUtf8 before searching.
    const char* errorPart;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

// The malformed inputs break different rules: C3 28 is a lead byte without its continuation, E4 B8
// the first two bytes of a three-byte character cut off by the end of the file, and ED A0 80
// spells the surrogate U+D800. In the UTF-16 case the 18 bytes are a mark of 2, "<A>" in 6, the
// lone surrogate in 2 and "</A>" in 8. The UTF-32 case has the same content in twice the space, 36
// bytes. Update the length when changing either literal.
const UnreadableCase UnreadableCases[] = {
    {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><A/>", "x-klingon"},
    {"LocaleIsNoFileEncoding", "<?xml version=\"1.0\" encoding=\"Locale\"?><A/>", "Locale"},
    {"DeclaresUTF16ButIsNot", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><A/>", "UTF-16"},
    {"InvalidUTF8", "<?xml version=\"1.0\"?><A>\xC3\x28</A>", "UTF-8"},
    {"TruncatedUTF8", "<?xml version=\"1.0\"?><A/>\xE4\xB8", "UTF-8"},
    {"SurrogateInUTF8", "<?xml version=\"1.0\"?><A>\xED\xA0\x80</A>", "UTF-8"},
    {"LoneSurrogateInUTF16", QByteArray("\xFF\xFE<\0A\0>\0\x00\xD8<\0/\0A\0>\0", 18), "UTF-16LE"},
    {"SurrogateInUTF32",
     QByteArray("\xFF\xFE\0\0<\0\0\0A\0\0\0>\0\0\0\x00\xD8\0\0<\0\0\0/\0\0\0A\0\0\0>\0\0\0", 36),
     "UTF-32LE"},
    // Encodings whose escapes or shifts cannot carry XML: a save would write bytes before
    // "<?xml", or a line break as "&-#xA;".
    {"ISO2022KR", "<?xml version=\"1.0\" encoding=\"ISO-2022-KR\"?><A/>",
     "“ISO-2022-KR”不能用于 XML 文件"},
    {"csISO2022KR", "<?xml version=\"1.0\" encoding=\"csISO2022KR\"?><A/>",
     "“csISO2022KR”不能用于 XML 文件"},
    {"ibm25546", "<?xml version=\"1.0\" encoding=\"ibm-25546\"?><A/>",
     "“ibm-25546”不能用于 XML 文件"},
    {"HZ", "<?xml version=\"1.0\" encoding=\"HZ\"?><A/>", "“HZ”不能用于 XML 文件"},
    {"HZGB2312", "<?xml version=\"1.0\" encoding=\"HZ-GB-2312\"?><A/>",
     "“HZ-GB-2312”不能用于 XML 文件"},
    {"IMAPMailboxName", "<?xml version=\"1.0\" encoding=\"IMAP-mailbox-name\"?><A/>",
     "“IMAP-mailbox-name”不能用于 XML 文件"},
    {"UTF7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><A/>", "“UTF-7”不能用于 XML 文件"},
    {"ISO2022JP", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><A/>",
     "“ISO-2022-JP”不能用于 XML 文件"},
    {"ISO2022CN", "<?xml version=\"1.0\" encoding=\"ISO-2022-CN\"?><A/>",
     "“ISO-2022-CN”不能用于 XML 文件"},
    {"EBCDIC", "<?xml version=\"1.0\" encoding=\"ibm-037\"?><A/>", "“ibm-037”不能用于 XML 文件"},
};

class DocumentUnreadable : public DocumentFiles,
                           public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(DocumentUnreadable, FailsNamingFileAndEncoding)
{
    // A failed load must leave no records behind, and its message must name the file as well as
    // the encoding or the reason, so that a user can tell which file was refused.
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
    // Differs from the declared name where Qt's converter goes by another one: a file declared
    // GB2312 is made and checked as GBK, one declared UTF-16 as UTF-16LE.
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
    // Only the UTF-16 case begins with a mark. The value "old" is there to be replaced, so the
    // text found later can come from nothing but SetValue and the save.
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
    // Stateless makes a sequence cut off at the end count as an error. A decoder that keeps state
    // would hold the partial bytes for a next call and report nothing. The UTF-16 mark has been
    // cut off above, so the decoder sees text alone.
    QStringDecoder strict(c.bytesAre, QStringConverter::Flag::Stateless);
    const QString text = strict.decode(body);
    EXPECT_FALSE(strict.hasError());
    // The declared name must survive exactly as it was spelled: a file that says "gbk" still says
    // "gbk" after the save.
    EXPECT_TRUE(text.contains(u"encoding=\"%1\""_s.arg(declared))) << text.toStdString();
    // Looked for in the decoded text, where a reference would not match: characters that the
    // encoding does hold must be written as themselves.
    EXPECT_TRUE(text.contains(u"课题名称"_s));

    // A second document reads the saved file, so the comparison cannot be satisfied by values
    // still held in memory. Caption and maximum length were never set and must pass through
    // unchanged.
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.GetValue(u"kyName"_s), Difficult);
    EXPECT_EQ(again.Records().Items(0).Extra, u"课题名称"_s);
    EXPECT_EQ(again.GetMaxLength(u"kyName"_s), 50);
}

// The expected head of the UTF-16 file is six bytes, the mark FF FE and then "<" and "?" with a
// zero after each, hence the explicit length.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DocumentWriting,
    ::testing::Values(WriteCase{"GB2312", "GBK", "<?xml version=\"1.0\" encoding=\"GB2312\"?>"},
                      WriteCase{"gbk", "GBK", "<?xml"}, WriteCase{"GB18030", "GB18030", "<?xml"},
                      WriteCase{"UTF-8", "UTF-8", "<?xml"},
                      WriteCase{"UTF-16", "UTF-16LE", QByteArray("\xFF\xFE<\0?\0", 6)}),
    [](const auto& info) {
        std::string name;
        // Turns a declared name into one that googletest accepts, so "UTF-8" becomes "UTF_8". The
        // cast is needed because isalnum is undefined for negative char values.
        for (char c : std::string(info.param.declared))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A file declared GB2312 holds GB2312's bytes only: what code page 936 has beyond GB2312
// (names such as 喆, 镕, 堃, 昇; €), what it reads otherwise than strict readers do (· and
// —) and what it lacks altogether are written as references, never as "?".
TEST_F(DocumentFiles, CharactersOutsideGB2312BecomeReferences)
{
    // Starts from an empty value, so everything between the Value tags of the saved file comes
    // from the SetValue below.
    const QString file = write(u"in.xml"_s, encoded(oneRecord(u"GB2312"_s, {}), "GBK"));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    document.SetValue(u"kyName"_s, u"中喆镕堃昇€·—\U0001F600한"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    const QByteArray bytes = read(out);
    // Compares raw bytes, because reading the file back would not show which form was written. 中
    // is in GB2312 and stays D6 D0, 喆 becomes &#x5586;, and the emoji is one reference, &#x1F600;,
    // not one for each half of its surrogate pair.
    EXPECT_TRUE(bytes.contains("<Value>\xD6\xD0&#x5586;&#x9555;&#x5803;&#x6607;&#x20AC;&#xB7;"
                               "&#x2014;&#x1F600;&#xD55C;</Value>"))
        << bytes.toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out));
    EXPECT_EQ(again.GetValue(u"kyName"_s), u"中喆镕堃昇€·—\U0001F600한"_s);
}

// Every character of code page 936 saved in a GB2312 file: strict GB2312 readers (iconv,
// libxml2) take the file and read the very text that was saved, as the document does.
TEST_F(DocumentFiles, EveryCodePage936CharacterReadsTheSameInStrictGB2312Readers)
{
    // Tries every two-byte cell: 126 lead bytes times 190 trail bytes, 0x7F being left out, gives
    // 23,940 pairs.
    QByteArray all;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                all += char(lead), all += char(trail);
        }
    }
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    QString text = gbk.decode(all);
    // Cells without a character decode to U+FFFD. They are dropped, and the size check below then
    // makes sure that the decoder produced a real table and the test does not pass on almost
    // nothing.
    text.remove(QChar(QChar::ReplacementCharacter));
    ASSERT_GT(text.size(), 21000);

    const QString file = write(u"in.xml"_s, encoded(oneRecord(u"GB2312"_s, {}), "GBK"));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    document.SetValue(u"kyName"_s, text);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();

    // iconv exits with an error on a byte sequence that its GB2312 does not know, so exit code 0
    // shows the file keeps to that set. It does not expand references, which is why just the
    // caption, and not the value, is searched for in its output.
    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, u"GB2312"_s, u"-t"_s, u"UTF-8"_s, out});
    ASSERT_TRUE(iconv.waitForFinished(60000));
    EXPECT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(iconv.readAllStandardOutput()).contains(u"课题名称"_s));

    QProcess xmllint;
    // xmllint parses the file as XML, references included. waitForFinished also returns false if
    // the program could not be started, so a missing xmllint fails the test instead of skipping
    // it.
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--nonet"_s, out});
    ASSERT_TRUE(xmllint.waitForFinished(60000)) << "xmllint did not run (libxml2-utils)";
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

    // This reader's text has to contain the characters themselves, including those written as
    // references, so it checks their meaning and not merely that the file parses.
    const strictxml::Reading strict = strictxml::read(read(out));
    ASSERT_TRUE(strict.ok) << strict.error;
    EXPECT_TRUE(strict.text.contains(text));
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out));
    EXPECT_EQ(again.GetValue(u"kyName"_s), text);
}

// Where ICU and the system's converter (iconv, which xmllint and other tools use) read the
// same bytes differently, the character goes out as a reference: private-use characters that
// ICU gives code page 936's user-defined cells and byte 0xFF, and
// Shift_JIS's backslash and tilde, which iconv reads as yen sign and overline. What both
// read alike is written as it is.
TEST_F(DocumentFiles, CharactersStrictReadersReadOtherwiseBecomeReferences)
{
    const struct
    {
        const char* declared;
        const char* bytesAre;
        QString value;
        // The exact bytes expected between the Value tags, in the file's own encoding. For
        // Shift_JIS, a\b~日 becomes a, &#x5C;, b, &#x7E; and then 93 FA; for gbk the euro sign
        // stays the single byte 80.
        QByteArray written;
    } cases[] = {
        {"gbk", "GBK", u"\uF8F5\uE000中€"_s, "&#xF8F5;&#xE000;\xD6\xD0\x80"},
        {"CP936", "GBK", u"\uE4C6中"_s, "&#xE4C6;\xD6\xD0"},
        // Both read these the same: written as they are.
        {"GB18030", "GB18030", u"\uE76C€中"_s, "\x83\x36\xC7\x39\xA2\xE3\xD6\xD0"},
        {"Shift_JIS", "Shift_JIS", u"a\\b~日"_s, "a&#x5C;b&#x7E;\x93\xFA"},
    };
    for (const auto& c : cases) {
        // Puts the declared name into failure messages, since all cases share the same lines. A
        // failed ASSERT leaves the whole test, so the cases after it do not run.
        SCOPED_TRACE(c.declared);
        const QString file =
            write(u"in.xml"_s, encoded(documentXml(recordXml(u"k"_s, u"x"_s, u"v"_s, u"1"_s),
                                                   QString::fromLatin1(c.declared)),
                                       c.bytesAre));
        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
        document.SetValue(u"k"_s, c.value);
        // Each case gets its own output file, while in.xml is written anew in every round.
        const QString out = path(u"out-%1.xml"_s.arg(QString::fromLatin1(c.declared)));
        ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
        const QByteArray bytes = read(out);
        EXPECT_TRUE(bytes.contains("<Value>" + c.written + "</Value>")) << bytes.toStdString();
        const strictxml::Reading strict = strictxml::read(bytes);
        ASSERT_TRUE(strict.ok) << strict.error;
        EXPECT_TRUE(strict.text.contains(c.value)) << strict.text.toStdString();
        TOperateXML again;
        ASSERT_TRUE(again.LoadFromFile(out));
        EXPECT_EQ(again.GetValue(u"k"_s), c.value);
    }
}

// An instruction whose target only starts with "xml" is no declaration, whatever it holds:
// the file is UTF-8, and a save must not look to any reader as if it were declared GBK.
TEST_F(DocumentFiles, AnInstructionNamedLikeTheDeclarationDeclaresNothing)
{
    for (const QString& start :
         {u"<?xml-stylesheet encoding=\"GBK\"?>"_s, u"<?xmlfoo [ <!ENTITY encoding=\"GBK\" ?>"_s}) {
        SCOPED_TRACE(start.toStdString());
        const QString file = write(
            u"in.xml"_s, (start + u"<A><F k=\"k\"><c/><v>环境保护</v><m/></F></A>"_s).toUtf8());
        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
        EXPECT_EQ(document.GetValue(u"k"_s), u"环境保护"_s);
        const QString out = path(u"out.xml"_s);
        ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
        const strictxml::Reading strict = strictxml::read(read(out));
        ASSERT_TRUE(strict.ok) << strict.error;
        EXPECT_TRUE(strict.text.contains(u"环境保护"_s)) << strict.text.toStdString();
    }
}

// Files from the first platform hold code page 936's bytes under a GB2312 declaration; they
// read as code page 936 does, and go back as GB2312 with references.
TEST_F(DocumentFiles, CodePage936BytesInAGB2312FileStillRead)
{
    // 喆, 昇 and the middle dot are put in as GBK bytes under a GB2312 declaration. No value is set
    // afterwards: loading and saving alone must bring about the change to references.
    const QString file = write(u"in.xml"_s, encoded(oneRecord(u"GB2312"_s, u"王喆·李昇"_s), "GBK"));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(u"kyName"_s), u"王喆·李昇"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    // 王 and 李 keep their two bytes, while the three characters between and after them turn into
    // references.
    EXPECT_TRUE(read(out).contains("\xCD\xF5&#x5586;&#xB7;\xC0\xEE&#x6607;"))
        << read(out).toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out));
    EXPECT_EQ(again.GetValue(u"kyName"_s), u"王喆·李昇"_s);
}

// The ASCII-compatible pages beside code page 936 load, and save back in their own bytes
// with what they lack as references.
TEST_F(DocumentFiles, EncodingsThatCarryXmlLoadAndComeBack)
{
    const struct
    {
        const char* name;
        // Must fit the page named beside it, or encoded() reports a failure before the document is
        // tested.
        QString local; // text the page holds
    } cases[] = {
        {"Big5", u"環境保護"_s},       {"Shift_JIS", u"環境保全"_s},  {"EUC-JP", u"日本語"_s},
        {"EUC-KR", u"환경"_s},         {"windows-1251", u"Охрана"_s}, {"KOI8-R", u"среды"_s},
        {"ISO-8859-15", u"€uro çà"_s}, {"windows-1252", u"café…"_s},  {"GB18030", u"喆𠀀"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString declared = QString::fromLatin1(c.name);
        const QString file = write(
            u"in.xml"_s,
            encoded(documentXml(recordXml(u"k"_s, u"x"_s, c.local, u"9"_s), declared), c.name));
        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
        EXPECT_EQ(document.GetValue(u"k"_s), c.local);
        // Adds characters that most of these pages lack, so one value mixes the page's own bytes
        // with references. GB18030 is the exception, as it can hold them all.
        document.SetValue(u"k"_s, c.local + u"课题😀"_s);
        const QString out = path(u"out-%1.xml"_s.arg(declared));
        ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
        QStringDecoder strict(c.name, QStringConverter::Flag::Stateless);
        // References consist of ASCII characters, so a file that mixes them with local text must
        // still decode without error under the page's own name.
        const QString text = strict.decode(read(out));
        EXPECT_FALSE(strict.hasError());
        EXPECT_TRUE(text.startsWith(u"<?xml version=\"1.0\" encoding=\"%1\"?>"_s.arg(declared)));
        TOperateXML again;
        ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
        EXPECT_EQ(again.GetValue(u"k"_s), c.local + u"课题😀"_s);
    }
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
    // 한 is U+D55C. The key is checked in the raw bytes, the caption through the reloaded document
    // below.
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
    // The word in the error message that tells where in the document the character stands.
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
    // The target already holds content, so the test notices a save that truncates or replaces the
    // file before it finds the character it cannot write.
    const QString out = write(u"out.xml"_s, "old content");
    EXPECT_FALSE(document.SaveToFile(out));
    EXPECT_EQ(read(out), QByteArray("old content"));
    // The message has to give the character by its code point, the kind of place it stands in and
    // the file that was to be written.
    EXPECT_TRUE(document.ErrorText().contains(u"U+D55C"_s)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(QString::fromUtf8(GetParam().part)))
        << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(out));
}

// Each document puts 한 in one place where &#xD55C; would not mean the character: in a CDATA
// section, for example, it would be read as those eight literal characters. The files are UTF-16
// with a mark, so they load although they declare GB2312.
INSTANTIATE_TEST_SUITE_P(
    Places, DocumentUnwritable,
    ::testing::Values(
        UnwritableCase{
            "ElementName",
            u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A><F k=\"a\"><한/><v/><m/></F></A>",
            "名称"},
        UnwritableCase{"Comment", u"<?xml version=\"1.0\" encoding=\"GB2312\"?><!--한--><A/>",
                       "注释"},
        UnwritableCase{"Instruction",
                       u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A><F k=\"a\"><c/><v/><m/><?pi "
                       u"한?></F></A>",
                       "处理指令"},
        UnwritableCase{"Cdata",
                       u"<?xml version=\"1.0\" encoding=\"GB2312\"?><A><F "
                       u"k=\"a\"><c><![CDATA[한]]></c><v/><m/></F></A>",
                       "CDATA 段"}),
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
        // Only XML's four blanks separate: U+0085, U+00A0 and a form feed are not white space
        // to a strict reader, so these are instructions, or no declaration it reads.
        {u"<?xml\u0085 encoding=\"GBK\"?>", u""},
        {u"<?xml\u00A0version=\"1.0\" encoding=\"GBK\"?>", u""},
        {u"<?xml version=\"1.0\"\fencoding=\"GBK\"?>", u""},
        {u"<?xml\tversion=\"1.0\"\r\nencoding=\"GBK\"?>", u"GBK"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlfile::declaredEncoding(QString::fromUtf16(c.text)),
                  QString::fromUtf16(c.encoding))
            << QString::fromUtf16(c.text).toStdString();
    }
}

// Resolving keeps two names apart: name is the converter to use, label the spelling that was asked
// for. Thus "cp936" gives GBK with the label "cp936". The gb2312 flag is set for that one name in
// any letter case, and separates files limited to GB2312 from those that may use the whole page.
TEST(XmlEncoding, NamesOfCodePage936AllMeanGBK)
{
    for (const QString& name : {u"GB2312"_s, u"gb2312"_s, u"Gb2312"_s, u"GBK"_s, u"gbk"_s,
                                u"windows-936"_s, u"WINDOWS-936"_s, u"cp936"_s, u"CP936"_s}) {
        const std::optional<xmlfile::Encoding> e = xmlfile::resolve(name);
        ASSERT_TRUE(e) << name.toStdString();
        EXPECT_EQ(e->name, QByteArray("GBK"));
        EXPECT_EQ(e->label, name);
        EXPECT_FALSE(e->unicode);
        EXPECT_EQ(e->gb2312, name.toLower() == u"gb2312"_s); // writes GB2312's bytes only
    }
    // Without a usable name the result is empty and not some default encoding, so a caller must
    // test it before use.
    EXPECT_FALSE(xmlfile::resolve(u"x-klingon"_s));
    EXPECT_FALSE(xmlfile::resolve(u"System"_s));
    EXPECT_FALSE(xmlfile::resolve(QString()));
}

} // namespace
