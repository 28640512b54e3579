/*
 * Checks how TOperateXML turns an XML file into records, and what it keeps and reports when it
 * refuses one. Tables of cases cover the reading by position and the limit number; single tests
 * cover broken, missing, special, truncated, very deep and very long files. Many tests load
 * compact.xml first and copy its records with recordsOf, so that a later failure can be shown to
 * leave them alone. Several then save and load again with a second document, which shows that the
 * state left in memory can still be written whole.
 */
#include "DocumentTestFiles.h"
#include "document/UnitXML.h"

#include <QDirIterator>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// A plain copy of one record. The defaulted comparison lets whole vectors be checked with one
// EXPECT_EQ. The case tables fill it in declaration order, so {"a", "x", "y", 5} is key a, caption
// x, value y and limit 5.
struct Rec
{
    QString key, extra, value;
    qint32 maxLength = 0;
    bool operator==(const Rec&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; without it a mismatch
// would show the raw bytes of the struct.
void PrintTo(const Rec& r, std::ostream* os)
{
    *os << "{" << r.key.toStdString() << " | " << r.extra.toStdString() << " | "
        << r.value.toStdString() << " | " << r.maxLength << "}";
}

// Copies the fields out, so the result stays comparable after the document loads something else or
// fails to.
std::vector<Rec> recordsOf(const TOperateXML& document)
{
    std::vector<Rec> out;
    for (qsizetype i = 0; i < document.Records().Count(); ++i) {
        const TXMLRecord& r = document.Records().Items(i);
        out.push_back({r.Key, r.Extra, r.Value, r.MaxLength});
    }
    return out;
}

// The positional reading of a document: which node is which, and which faults fail it.
struct PositionCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* xml;
    bool ok;
    // Compared only when ok is true. A case that must fail leaves it empty, and the records of the
    // earlier load are expected instead.
    std::vector<Rec> records;   // after a successful load
    const char* errorPart = ""; // ErrorText contains it (the file name is checked apart)
};

// Prints the name alone, which keeps the XML text out of the test listing.
void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.name;
}

// The top-level node 0 stands for the declaration and node 1 for the root, whatever kinds of node
// they are. Each child of node 1 is a record: its first attribute is the key, and its children 0,
// 1 and 2 give caption, value and limit. Hence a comment before the root takes the root's place
// and yields no records. A comment at the start of a record shifts the rest: with note, cx, 7, 9
// the caption is "note", the value "cx" and the limit 7, while the 9 is ignored.
const PositionCase PositionCases[] = {
    {"EmptyRoot", R"(<?xml version="1.0"?><Application/>)", true, {}},
    {"RootWithoutDeclarationIsNodeZero",
     R"(<Application><F k="a"><c/><v/><m/></F></Application>)",
     false,
     {},
     "没有根元素"},
    {"CommentBeforeRootBecomesNodeOne",
     R"(<?xml version="1.0"?><!--note--><Application><F k="a"><c/><v/><m/></F></Application>)",
     true,
     {}},
    {"InstructionBeforeRootBecomesNodeOne",
     R"(<?xml version="1.0"?><?style x?><Application><F k="a"><c/><v/><m/></F></Application>)",
     true,
     {}},
    {"CommentAsNodeZeroStandsForTheDeclaration",
     R"(<!--head--><Application><F k="a"><c>x</c><v>y</v><m>5</m></F></Application>)",
     true,
     {{"a", "x", "y", 5}}},
    {"DoctypeCountsAsANode",
     R"(<?xml version="1.0"?><!DOCTYPE Application><Application><F k="a"><c/><v/><m/></F></Application>)",
     true,
     {}},
    {"CompactRecords",
     R"(<?xml version="1.0"?><A><F k="a"><c>ca</c><v>va</v><m>1</m></F><F k="b"><c>cb</c><v>vb</v><m/></F></A>)",
     true,
     {{"a", "ca", "va", 1}, {"b", "cb", "vb", 0}}},
    {"PrettyPrintedRecords",
     "<?xml version=\"1.0\"?>\r\n<A>\r\n  <F k=\"a\">\r\n    <c>ca</c>\r\n    <v>va</v>\r\n"
     "    <m>1</m>\r\n  </F>\r\n\t<F "
     "k=\"b\">\n\t\t<c>cb</c>\n\t\t<v>vb</v>\n\t\t<m></m>\n\t</F>\n</A>\n",
     true,
     {{"a", "ca", "va", 1}, {"b", "cb", "vb", 0}}},
    {"CommentAmongRecordsFails",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v>1</v><m/></F><!--x--><F k="b"><c/><v/><m/></F></A>)",
     false,
     {},
     "第 2 个记录元素没有属性"},
    {"CommentInsideRecordShiftsChildren",
     R"(<?xml version="1.0"?><A><F k="a"><!--note--><c>cx</c><v>7</v><m>9</m></F></A>)",
     true,
     {{"a", "note", "cx", 7}}},
    {"FirstAttributeIsTheKey",
     R"(<?xml version="1.0"?><A><F id="first" key="second"><c/><v/><m/></F></A>)",
     true,
     {{"first", "", "", 0}}},
    {"NodesAfterTheThirdChildAreIgnored",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v>x</v><m>3</m><t>tail</t><!--more--></F></A>)",
     true,
     {{"a", "", "x", 3}}},
    {"TextNodesArePositionsToo",
     R"(<?xml version="1.0"?><A><F k="a">caption<v/>12</F></A>)",
     true,
     {{"a", "caption", "", 12}}},
    {"CommentAndInstructionTextIsTheirContent",
     R"(<?xml version="1.0"?><A><F k="a"><c/><!--hello--><?pi 4?></F></A>)",
     true,
     {{"a", "", "hello", 4}}},
    {"ElementTextJoinsAllDescendantTextInOrder",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v>a<b>b<i>c</i></b><![CDATA[d<>]]>e<!--not-->f<?no?></v><m/></F></A>)",
     true,
     {{"a", "", "abcd<>ef", 0}}},
    {"ReferencesAreResolved",
     R"(<?xml version="1.0"?><A><F k="&lt;&amp;"><c/><v>&lt;&amp;&gt;&quot;&apos;&#x4E2D;&#25991;&#x1F600;</v><m/></F></A>)",
     true,
     {{"<&", "", "<&>\"'中文\U0001F600", 0}}},
    {"SpacesAroundTextAreKept",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v>  two  words </v><m/></F></A>)",
     true,
     {{"a", "", "  two  words ", 0}}},
    {"WhiteSpaceOnlyTextIsNotKept",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v>   </v><m/></F></A>)",
     true,
     {{"a", "", "", 0}}},
    {"WhiteSpaceInCdataIsKept",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v><![CDATA[  ]]></v><m/></F></A>)",
     true,
     {{"a", "", "  ", 0}}},
    {"RecordWithoutAttributeFails",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v/><m/></F><F><c/><v/><m/></F></A>)",
     false,
     {},
     "第 2 个记录元素没有属性"},
    {"TextAmongRecordsFails",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v/><m/></F>stray</A>)",
     false,
     {},
     "没有属性"},
    {"RecordWithoutChildrenFails",
     R"(<?xml version="1.0"?><A><F k="a"/></A>)",
     false,
     {},
     "只有 0 个子节点"},
    {"RecordWithOneChildFails",
     R"(<?xml version="1.0"?><A><F k="a"><c>x</c></F></A>)",
     false,
     {},
     "只有 1 个子节点"},
    {"RecordWithTwoChildrenFails",
     R"(<?xml version="1.0"?><A><F k="a"><c>x</c><v>y</v></F><F k="b"><c/><v/><m/></F></A>)",
     false,
     {},
     "只有 2 个子节点"},
    {"FaultAfterGoodRecordsFails",
     R"(<?xml version="1.0"?><A><F k="a"><c/><v>1</v><m>2</m></F><F k="b"><c/></F><F k="c"><c/><v/><m/></F></A>)",
     false,
     {},
     "第 2 个记录元素（“b”）"},
};

class DocumentPositions : public DocumentFiles, public ::testing::WithParamInterface<PositionCase>
{
};

// A load that fails leaves the document that was there before it whole.
TEST_P(DocumentPositions, ReadsRecordsByPosition)
{
    const PositionCase& c = GetParam();
    const QString file = write(QStringLiteral("case.xml"), QByteArray(c.xml));
    TOperateXML document;
    // A first good load gives both outcomes something to prove: success must replace these
    // records, and failure must keep them.
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    const std::vector<Rec> before = recordsOf(document);
    EXPECT_EQ(document.LoadFromFile(file), c.ok);
    if (c.ok) {
        EXPECT_EQ(recordsOf(document), c.records);
        // A load that succeeds must leave no error text behind.
        EXPECT_TRUE(document.ErrorText().isEmpty()) << document.ErrorText().toStdString();
    } else {
        EXPECT_EQ(recordsOf(document), before);
        // The name and the reason are checked apart because the path of the file is known only at
        // run time.
        EXPECT_TRUE(document.ErrorText().contains(file)) << document.ErrorText().toStdString();
        EXPECT_TRUE(document.ErrorText().contains(QString::fromUtf8(c.errorPart)))
            << document.ErrorText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentPositions, ::testing::ValuesIn(PositionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit child: a whole number with an optional sign, or empty for no limit.
struct LimitCase
{
    // Placed into the XML without escaping, so a case must not contain markup characters.
    const char* text;
    bool ok;
    // Looked at only when ok is true; the cases that fail carry 0 as a filler.
    qint32 limit;
};

class DocumentLimits : public DocumentFiles, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(DocumentLimits, ReadsTheThirdChildAsAWholeNumber)
{
    const LimitCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    // A good record goes in front, so the tested one is the second. The error must therefore count
    // to 2, and the record already read must not survive the failure.
    const QString file = writeText(
        QStringLiteral("limit.xml"),
        documentXml(recordXml(u"first"_s, u"c"_s, u"v"_s, u"1"_s) +
                    QStringLiteral("<F key=\"k\"><c>cap</c><v>val</v><m>%1</m></F>").arg(text)));
    TOperateXML document;
    ASSERT_EQ(document.LoadFromFile(file), c.ok) << document.ErrorText().toStdString();
    if (!c.ok) {
        // The document is new, so its earlier state is empty. A count of 1 here would mean that
        // the good first record had leaked out of the failed load.
        EXPECT_EQ(document.Records().Count(), 0);
        // The conversion message, quoting the text as the child holds it, and where it is.
        EXPECT_EQ(document.ErrorText(),
                  QStringLiteral("文件 %1 的第 2 个记录元素（“k”）的长度限制无效："
                                 "'%2' 不是有效的整数值")
                      .arg(file, text));
        // After a refusal there is no second record, so the checks below must not be reached.
        return;
    }
    ASSERT_EQ(document.Records().Count(), 2);
    const TXMLRecord& r = document.Records().Items(1);
    EXPECT_EQ(r.Key, u"k"_s);
    EXPECT_EQ(r.Extra, u"cap"_s);
    EXPECT_EQ(r.Value, u"val"_s);
    EXPECT_EQ(r.MaxLength, c.limit);
}

// Blanks, tabs and line ends around the number are dropped, so " 12\n" gives 12, but a blank
// inside, as in "1 000", is refused. Both ends of the 32-bit range load and one step beyond either
// fails. The ideographic space is a separate literal because a hex escape takes in all hex digits
// that follow, and "50" would become part of it. The lowest limit is written as a subtraction
// because 2147483648 by itself does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, DocumentLimits,
    ::testing::Values(
        LimitCase{"50", true, 50}, LimitCase{"", true, 0}, LimitCase{"0", true, 0},
        LimitCase{"007", true, 7}, LimitCase{"-3", true, -3}, LimitCase{"+7", true, 7},
        LimitCase{" 12\n", true, 12}, LimitCase{"\t-12\r\n", true, -12},
        LimitCase{"\xE3\x80\x80"
                  "50",
                  false, 0}, // an ideographic space
        LimitCase{"2147483647", true, 2147483647}, LimitCase{"-2147483648", true, -2147483647 - 1},
        LimitCase{"2147483648", false, 0}, LimitCase{"-2147483649", false, 0},
        LimitCase{"99999999999999999999999", false, 0}, LimitCase{"abc", false, 0},
        LimitCase{"5a", false, 0}, LimitCase{"1.5", false, 0}, LimitCase{"1 000", false, 0},
        LimitCase{"+", false, 0}, LimitCase{"--5", false, 0}, LimitCase{"0x1F", false, 0},
        LimitCase{"$1F", false, 0},
        LimitCase{"５０", false, 0})); // full-width digits are not digits here

// The limit child holds "1", an element with "2", and an escaped "<x". The message must quote
// "12<x": text joined across the inner element, with the reference already resolved.
TEST_F(DocumentFiles, LimitMessageQuotesTheJoinedTextOfTheChild)
{
    const QString file =
        writeText(u"limit.xml"_s, documentXml(u"<F k=\"a\"><c/><v/><m>1<b>2</b>&lt;x</m></F>"_s));
    TOperateXML document;
    EXPECT_FALSE(document.LoadFromFile(file));
    EXPECT_TRUE(document.ErrorText().endsWith(u"'12<x' 不是有效的整数值"_s))
        << document.ErrorText().toStdString();
}

// Files that are not documents at all fail, and the document loaded before stays whole: a
// save after the failure writes that document, not a half-read one.
class BrokenFiles : public DocumentFiles, public ::testing::WithParamInterface<QString>
{
};

TEST_P(BrokenFiles, FailAndLeaveTheLastDocument)
{
    const QString file = testData(u"broken/"_s + GetParam());
    // A missing file would also fail to load and be named in the error, so a wrong path could pass
    // unnoticed without this check.
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    const std::vector<Rec> before = recordsOf(document);
    // With no records the comparisons below would prove nothing, and front() would have no element
    // to return.
    ASSERT_FALSE(before.empty());

    EXPECT_FALSE(document.LoadFromFile(file));
    EXPECT_EQ(recordsOf(document), before);
    EXPECT_TRUE(document.ErrorText().contains(file)) << document.ErrorText().toStdString();
    // Lookup by key must survive as well as the list. This relies on the first record of
    // compact.xml being the one keyed kyName.
    EXPECT_EQ(document.GetValue(u"kyName"_s), before.front().value);

    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    TOperateXML again;
    // A second document reads the saved file, so the comparison rests on what was written and not
    // on the state of the first one.
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(recordsOf(again), before);
}

// Runs while the parameterized tests are being registered, outside any fixture, so it may use only
// free helpers. Sorting gives the tests the same order on each machine, which a directory listing
// does not promise.
QStringList brokenFiles()
{
    QStringList names;
    QDirIterator it(testData(u"broken"_s), QDir::Files);
    while (it.hasNext()) {
        // The iterator stands before the first entry until next() is called, so fileName() has to
        // come after it.
        it.next();
        names << it.fileName();
    }
    names.sort();
    return names;
}

INSTANTIATE_TEST_SUITE_P(Data, BrokenFiles, ::testing::ValuesIn(brokenFiles()),
                         [](const auto& info) {
                             // Test names allow letters, digits and underscores, so "a-b.xml"
                             // becomes "a_b_xml". Two files whose names differ only in replaced
                             // characters would clash. The cast matters because isalnum is
                             // undefined for negative values, which the bytes of a non-ASCII name
                             // can be where char is signed.
                             std::string name;
                             for (char c : info.param.toStdString())
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(DocumentFiles, MissingFileLeavesTheDocumentAsItWas)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    const std::vector<Rec> before = recordsOf(document);
    const QString missing = path(u"no such file.xml"_s);
    EXPECT_FALSE(document.LoadFromFile(missing));
    EXPECT_EQ(recordsOf(document), before);
    // The whole message is compared, so a change to its wording or to the reason for a missing
    // file has to be made here too.
    EXPECT_EQ(document.ErrorText(),
              u"无法读取文件 %1：无法打开（文件或文件夹不存在）"_s.arg(missing));
}

// A fresh document that fails its first load has nothing to save into.
TEST_F(DocumentFiles, FailedFirstLoadLeavesNothingToSave)
{
    TOperateXML document;
    EXPECT_FALSE(document.LoadFromFile(path(u"missing.xml"_s)));
    EXPECT_EQ(document.Records().Count(), 0);
    const QString out = path(u"out.xml"_s);
    EXPECT_FALSE(document.SaveToFile(out));
    EXPECT_FALSE(QFile::exists(out));
    // The save puts its own message in place of the one left by the failed load, and names the
    // target file, not the source.
    EXPECT_EQ(document.ErrorText(), u"文件 %1 未写入：没有已加载的文档"_s.arg(out));
}

// Anything but a regular file is refused without waiting on it (a pipe with no writer
// would block an ordinary open for ever).
TEST_F(DocumentFiles, OnlyRegularFilesAreRead)
{
    ASSERT_TRUE(QDir(path({})).mkdir(u"folder"_s));
    // Nobody opens the pipe for writing, so a loader that opened it in the ordinary way would hang
    // the test instead of failing it. Mode 0600 lets the owner read it, so the refusal cannot come
    // from permissions.
    ASSERT_EQ(mkfifo(QFile::encodeName(path(u"pipe.xml"_s)).constData(), 0600), 0);
    const struct
    {
        QString file;
        QString kind;
    } cases[] = {
        {path(u"folder"_s), u"文件夹"_s},
        {path(u"pipe.xml"_s), u"命名管道"_s},
        {u"/dev/zero"_s, u"字符设备"_s},
    };
    // Each case gets a fresh document and expects the exact kind in the message. The device
    // /dev/zero never reaches an end, so reading it whole would not finish.
    for (const auto& c : cases) {
        TOperateXML document;
        EXPECT_FALSE(document.LoadFromFile(c.file));
        EXPECT_EQ(document.ErrorText(),
                  u"无法读取文件 %1：它不是普通文件，而是%2"_s.arg(c.file, c.kind));
    }
}

TEST_F(DocumentFiles, ParseErrorNamesThePlace)
{
    const QString file =
        write(u"bad.xml"_s, "<?xml version=\"1.0\"?>\n<A>\n  <F k=\"a\"><c/><v></c></F>\n</A>\n");
    TOperateXML document;
    EXPECT_FALSE(document.LoadFromFile(file));
    EXPECT_TRUE(document.ErrorText().contains(u"第 3 行"_s)) << document.ErrorText().toStdString();
}

TEST_F(DocumentFiles, PrettyAndCompactFilesGiveTheSameRecords)
{
    TOperateXML compact;
    TOperateXML pretty;
    ASSERT_TRUE(compact.LoadFromFile(testData(u"compact.xml"_s)))
        << compact.ErrorText().toStdString();
    ASSERT_TRUE(pretty.LoadFromFile(testData(u"pretty.xml"_s))) << pretty.ErrorText().toStdString();
    EXPECT_EQ(recordsOf(compact), recordsOf(pretty));
    // Two documents that were both empty would also be equal; the fixed count rules that out.
    EXPECT_EQ(compact.Records().Count(), 3);
}

TEST_F(DocumentFiles, LoadReplacesEverythingOfTheLastLoad)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    ASSERT_FALSE(document.GetValue(u"kyName"_s).isEmpty());
    const QString other =
        writeText(u"other.xml"_s, documentXml(recordXml(u"only"_s, {}, u"v"_s, u"4"_s)));
    ASSERT_TRUE(document.LoadFromFile(other));
    // Exactly one record may remain, which shows that a load replaces the list and does not append
    // to it.
    EXPECT_EQ(recordsOf(document), (std::vector<Rec>{{"only", "", "v", 4}}));
    // The old key must be gone from the lookup too. A key that is not there reads as an empty
    // string, and as 0 for its limit.
    EXPECT_EQ(document.GetValue(u"kyName"_s), QString());
    EXPECT_EQ(document.GetMaxLength(u"kyName"_s), 0);
}

// Every prefix of a good file either fails cleanly or, once the root is closed, loads whole.
TEST_F(DocumentFiles, EveryTruncationOfTheTemplateFailsCleanly)
{
    const QByteArray whole = read(QStringLiteral(QUELT_TEMPLATE_SOURCE));
    ASSERT_FALSE(whole.isEmpty());
    // The end tag is 14 characters long, so this is the first size at which the root is complete.
    // Shorter prefixes must fail; from here on, what follows the root may be cut anywhere.
    const qsizetype rootClosed = whole.lastIndexOf("</Application>") + 14;
    TOperateXML document;
    // Starts with an empty file and ends with the whole one, both included.
    for (qsizetype size = 0; size <= whole.size(); ++size) {
        const QString file = write(u"prefix.xml"_s, whole.first(size));
        const bool ok = document.LoadFromFile(file);
        ASSERT_EQ(ok, size >= rootClosed) << "prefix of " << size << " bytes";
        if (ok) {
            // A prefix that loads must give all 25 records of the template, never a part of them.
            ASSERT_EQ(document.Records().Count(), 25);
        }
    }
}

// Nesting far deeper than a recursive reader's stack would allow.
TEST_F(DocumentFiles, MillionLevelsInsideAValue)
{
    constexpr int Depth = 1000000;
    QByteArray xml = "<?xml version=\"1.0\"?><A><F k=\"deep\"><c>cap</c><v>";
    // Each level takes 7 bytes, 3 for the start tag and 4 for the end tag, and the 100 covers the
    // text after them, so the array need not grow while it is filled.
    xml.reserve(xml.size() + Depth * 7 + 100);
    for (int i = 0; i < Depth; ++i)
        xml += "<d>";
    xml += "bottom";
    for (int i = 0; i < Depth; ++i)
        xml += "</d>";
    xml += "</v><m>5</m></F></A>";
    const QString file = write(u"deep.xml"_s, xml);

    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(u"deep"_s), u"bottom"_s);
    EXPECT_EQ(document.GetMaxLength(u"deep"_s), 5);

    // Setting the value replaces the nested elements with plain text. The saved file must then be
    // under 200 bytes, where the nesting alone took 7,000,000.
    document.SetValue(u"deep"_s, u"flat"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    EXPECT_LT(read(out).size(), 200);
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.GetValue(u"deep"_s), u"flat"_s);
}

TEST_F(DocumentFiles, DeepNodesThatAreCarriedAlongAreWrittenBack)
{
    // Here the nesting is in the caption, which SetValue leaves alone, so the save has to walk and
    // write all the levels instead of dropping them.
    constexpr int Depth = 300000;
    QByteArray xml = "<?xml version=\"1.0\"?><A><F k=\"deep\"><c>";
    for (int i = 0; i < Depth; ++i)
        xml += "<d>";
    xml += "caption";
    for (int i = 0; i < Depth; ++i)
        xml += "</d>";
    xml += "</c><v/><m/></F></A>";
    const QString file = write(u"deep.xml"_s, xml);

    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    // The caption is the text of the innermost element, gathered through all the levels above it.
    EXPECT_EQ(document.Records().Items(0).Extra, u"caption"_s);
    document.SetValue(u"deep"_s, u"v"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    // Indenting every level would write depth squared bytes.
    EXPECT_LT(read(out).size(), xml.size() + 1000);
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.Records().Items(0).Extra, u"caption"_s);
    EXPECT_EQ(again.GetValue(u"deep"_s), u"v"_s);
}

TEST_F(DocumentFiles, ManyRecordsKeepTheirOrder)
{
    constexpr int Count = 20000;
    QString records;
    // Keys and values carry their index, so a swapped or lost record shows at once; the limits
    // repeat from 0 to 99.
    for (int i = 0; i < Count; ++i)
        records += recordXml(QStringLiteral("key%1").arg(i), {}, QStringLiteral("v%1").arg(i),
                             QString::number(i % 100));
    const QString file = writeText(u"many.xml"_s, documentXml(records));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    ASSERT_EQ(document.Records().Count(), Count);
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(document.Records().Items(i).Key, QStringLiteral("key%1").arg(i));
        // The file has "key5" and the lookup asks for "KEY5", so keys must be found regardless of
        // case. Values are changed in the same loop, so each lookup also shows that earlier
        // changes did not disturb later records.
        ASSERT_EQ(document.GetValue(QStringLiteral("KEY%1").arg(i)), QStringLiteral("v%1").arg(i));
        document.SetValue(QStringLiteral("key%1").arg(i), QStringLiteral("new%1").arg(i));
    }
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out));
    ASSERT_EQ(again.Records().Count(), Count);
    EXPECT_EQ(again.Records().Items(0).Value, u"new0"_s);
    EXPECT_EQ(again.Records().Items(Count - 1).Value, QStringLiteral("new%1").arg(Count - 1));
    // The last index is 19999, so the limit must still be 99 after the values were changed and
    // saved.
    EXPECT_EQ(again.Records().Items(Count - 1).MaxLength, (Count - 1) % 100);
}

} // namespace
