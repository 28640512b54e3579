/*
 * Checks what saving a loaded document puts on disk, and what it leaves there when it fails. Most
 * tests follow one path: write or pick an input, load it, set values by key, save, then load the
 * result into a second document or compare trees through pugixml. Values go back into each
 * record's second child node, and everything around it has to keep its content and position. The
 * failure tests expect a false result, the target path in the error text and an untouched folder.
 * After each test the fixture has a strict reader check the files the document wrote.
 */
#include "DocumentTestFiles.h"
#include "document/UnitXML.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <csignal>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

// The default flags drop the declaration, comments, instructions and doctype. They are added so
// that losing one of them shows as a difference, and so that child positions count comments. Text
// made only of white space is still dropped, so indentation takes no position.
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_declaration |
                                pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// The whole tree as pugixml reads it, in one canonical line, for comparing documents.
std::string treeOf(const QByteArray& utf8)
{
    pugi::xml_document document;
    // The encoding is fixed and not detected, so bytes in another encoding are not quietly
    // converted. The text returned on failure cannot equal a printed tree, so a comparison with a
    // document that parsed fails readably.
    if (!document.load_buffer(utf8.constData(), utf8.size(), ParseFlags, pugi::encoding_utf8))
        return "(not well-formed)";
    std::ostringstream out;
    // The no-declaration flag only stops pugixml from adding a default declaration. One that was
    // parsed is a node and is still printed, so a declaration added or lost by a save remains
    // visible.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// The first record carries things a save could lose: extra attributes, nested markup in the
// caption, an attribute on the value element, and nodes after the limit. In the second record the
// comment is child 0, so the caption lands at child 1 and is taken as the value, and the 9 stands
// where the limit is expected.
const char Rich[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Application version=\"2\" xmlns:q=\"urn:q\">\n"
    "  <Field key=\"kyName\" q:extra=\"kept\" order=\"1\">\n"
    "    <Caption lang=\"zh\">课题<b>名称</b></Caption>\n"
    "    <Value note=\"attr stays\"><old>replaced</old> too</Value>\n"
    "    <MaxLength>50</MaxLength>\n"
    "    <!-- after the limit -->\n"
    "    <?marker data?>\n"
    "    <Tail a=\"1\">tail text</Tail>\n"
    "  </Field>\n"
    "  <Field key=\"lawMan\"><!--shifts--><Caption>法定代表人</Caption><Value>9</Value></Field>\n"
    "</Application>\n"
    "<!-- after the root -->\n"
    "<?trailing instruction?>\n";

TEST_F(DocumentFiles, SaveChangesOnlyTheValueChildren)
{
    const QString file = write(u"rich.xml"_s, Rich);
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    ASSERT_EQ(document.Records().Count(), 2);
    // The text of nested elements is joined in document order: "课题" and the bold "名称" give one
    // string.
    EXPECT_EQ(document.Records().Items(0).Extra, u"课题名称"_s);
    EXPECT_EQ(document.Records().Items(0).Value, u"replaced too"_s);
    EXPECT_EQ(document.Records().Items(1).Value, u"法定代表人"_s); // the comment shifted it

    document.SetValue(u"kyName"_s, u"新课题"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();

    // The expected tree: the file as read, with the value children's content replaced.
    pugi::xml_document expected;
    ASSERT_TRUE(expected.load_string(Rich, ParseFlags));
    // With white space dropped, the first child is the first Field and not the line break before
    // it.
    pugi::xml_node first = expected.child("Application").first_child();
    pugi::xml_node value = first.child("Value");
    // Only the children are removed, so the element's note attribute stays in the expected tree.
    while (value.first_child())
        value.remove_child(value.first_child());
    value.append_child(pugi::node_pcdata).set_value("新课题");
    // The first child of the second record is the comment, so its next sibling is the Caption. A
    // save writes back every record's value, including those never set, so this node receives its
    // own text again.
    pugi::xml_node second = first.next_sibling().first_child().next_sibling();
    second.remove_children();
    second.append_child(pugi::node_pcdata).set_value("法定代表人");
    std::ostringstream expectedText;
    expected.save(expectedText, "", pugi::format_raw | pugi::format_no_declaration);

    const QByteArray saved = read(out);
    // Checked on the bytes because the tree comparison drops the line break after the declaration.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"))
        << saved.toStdString();
    EXPECT_EQ(treeOf(saved), expectedText.str());

    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.GetValue(u"kyName"_s), u"新课题"_s);
    EXPECT_EQ(again.Records().Items(0).Extra, u"课题名称"_s);
    EXPECT_EQ(again.GetMaxLength(u"kyName"_s), 50);
}

TEST_F(DocumentFiles, DoctypeAsNodeZeroIsKept)
{
    // This input has no declaration, so the doctype is the very first node. A save that put a
    // declaration before it would fail both checks below.
    const QByteArray xml = "<!DOCTYPE Application [<!ENTITY org \"环保\">]>\n"
                           "<Application><F k=\"a\"><c/><v>old</v><m/></F></Application>\n";
    const QString file = write(u"in.xml"_s, xml);
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    document.SetValue(u"a"_s, u"new"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    const QByteArray saved = read(out);
    EXPECT_TRUE(saved.startsWith("<!DOCTYPE Application [<!ENTITY org \"环保\">]>"))
        << saved.toStdString();
    QByteArray expected = xml;
    // "old" occurs once in the input, so this changes nothing but the value element's text.
    expected.replace("old", "new");
    EXPECT_EQ(treeOf(saved), treeOf(expected));
}

// Whatever node stands at child 1, the value goes in and comes back, and the nodes around it
// keep their positions; when the node cannot hold the value, the save fails without a file.
struct ValueCase
{
    const char* name;
    const char* record; // the record element's children after the caption
    // Set on key "a"; after a successful save it must come back character for character.
    QString value;
    bool ok;
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter; without it, a
// failure would show the struct's raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// The caption is child 0, so each row starts with child 1, the value, followed by child 2, the
// limit 7. In "text<m>7</m>" the value is a bare text node; emptied, it must still hold its place,
// or m would move up and become the value. A bare carriage return is read back as a line feed, so
// the line break row only passes if it is written as a character reference. Comments and
// instructions have no escapes, so "--", a final "-" and "?>" cannot be stored there.
const ValueCase ValueCases[] = {
    {"ElementText", "<v>old</v><m>7</m>", u"new"_s, true},
    {"EmptyElement", "<v/><m>7</m>", u"filled"_s, true},
    {"ElementEmptied", "<v>old</v><m>7</m>", u""_s, true},
    {"ElementSpaces", "<v>old</v><m>7</m>", u"   "_s, true},
    {"ElementLineBreaks", "<v/><m>7</m>", u"a\r\nb\rc\n"_s, true},
    {"ElementMarkupCharacters", "<v/><m>7</m>", u"<a href=\"x\">&amp;</a> ]]> --"_s, true},
    {"ElementWithSubElements", "<v><b>bold</b><i>x</i></v><m>7</m>", u"plain"_s, true},
    {"TextNode", "text<m>7</m>", u"new"_s, true},
    {"TextNodeEmptied", "text<m>7</m>", u""_s, true},
    {"TextNodeSpaces", "text<m>7</m>", u" \t "_s, true},
    {"Cdata", "<![CDATA[old]]><m>7</m>", u"new <&>"_s, true},
    {"CdataEmptied", "<![CDATA[old]]><m>7</m>", u""_s, true},
    {"CdataTerminator", "<![CDATA[old]]><m>7</m>", u"a]]>b"_s, true},
    {"CdataTerminatorBesideText", "<![CDATA[old]]>7", u"a]]>b"_s, false},
    {"Comment", "<!--old--><m>7</m>", u"new"_s, true},
    {"CommentDoubleHyphen", "<!--old--><m>7</m>", u"a--b"_s, false},
    {"CommentEndingInHyphen", "<!--old--><m>7</m>", u"a-"_s, false},
    {"Instruction", "<?pi old?><m>7</m>", u"new"_s, true},
    {"InstructionTerminator", "<?pi old?><m>7</m>", u"a?>b"_s, false},
};

class DocumentValueChild : public DocumentFiles, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(DocumentValueChild, ValueComesBackAndPositionsStay)
{
    const ValueCase& c = GetParam();
    // The second record is there to show that replacing a node in the first leaves its neighbour's
    // value and limit alone.
    const QString file = writeText(
        u"in.xml"_s, documentXml(u"<F k=\"a\"><c>cap</c>"_s + QString::fromUtf8(c.record) +
                                 u"</F>"_s + recordXml(u"b"_s, u"cb"_s, u"vb"_s, u"3"_s)));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    document.SetValue(u"a"_s, c.value);
    const QString out = path(u"out.xml"_s);
    ASSERT_EQ(document.SaveToFile(out), c.ok) << document.ErrorText().toStdString();
    // The target did not exist before, so a refused save must not have created it, not even empty.
    if (!c.ok) {
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(document.ErrorText().contains(out));
        return;
    }
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    ASSERT_EQ(again.Records().Count(), 2);
    EXPECT_EQ(again.Records().Items(0).Extra, u"cap"_s);
    EXPECT_EQ(again.GetValue(u"a"_s), c.value);
    // The 7 is read from child 2, so this fails if the value node vanished or was split into
    // several nodes.
    EXPECT_EQ(again.GetMaxLength(u"a"_s), 7);
    EXPECT_EQ(again.GetValue(u"b"_s), u"vb"_s);
    EXPECT_EQ(again.GetMaxLength(u"b"_s), 3);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Kinds, DocumentValueChild, ::testing::ValuesIn(ValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A character that XML 1.0 cannot hold (written as "&#11;" it would make the file one that
// no other reader takes) stops the save before anything is written.
TEST_F(DocumentFiles, CharactersXmlCannotHoldStopTheSave)
{
    const struct
    {
        QString value;
        const char* named; // the character in the message
        // Counted from 1, with a surrogate pair as one character. "before" fills places 1 to 6, so
        // the null character after it is number 7; a whole pair followed by a lone half puts the
        // half at 2, not 3.
        int at;            // its place, counted in characters
    } refused[] = {
        {u"before"_s + QChar(u'\0') + u"after"_s, "U+0000", 7},
        {u"a\u0001"_s, "U+0001", 2},
        {u"\u0008"_s, "U+0008", 1},
        {u"一行\u000B二行"_s, "U+000B", 3}, // a word processor's manual line break
        {u"页\u000C"_s, "U+000C", 2},
        {u"\u000E"_s, "U+000E", 1},
        {u"x\u001F"_s, "U+001F", 2},
        {u"\uFFFE"_s, "U+FFFE", 1},
        {u"\uFFFF"_s, "U+FFFF", 1},
        {u"\U0001F600"_s + QChar(u'\xD800'), "U+D800", 2}, // half a pair after a whole one
        {QString(QChar(u'\xDC00')) + u"z"_s, "U+DC00", 1},
    };
    const QString file = writeText(u"in.xml"_s, documentXml(recordXml(u"a"_s, {}, u"old"_s, {}) +
                                                            recordXml(u"b"_s, {}, u"old"_s, {})));
    // The target already has content, so the checks can tell a save refused in advance from one
    // that first emptied the file.
    const QString out = write(u"out.xml"_s, "old content");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.named);
        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
        // The bad value goes into the second record, which is why the message must name record 2
        // and key "b". A new document for each case keeps the previous bad value from causing the
        // refusal.
        document.SetValue(u"b"_s, c.value);
        EXPECT_FALSE(document.SaveToFile(out));
        EXPECT_EQ(read(out), QByteArray("old content"));
        // The whole message is compared. Passing the three strings in one call replaces them in
        // one pass, so a percent sign in the path could not be taken for a place marker.
        EXPECT_EQ(
            document.ErrorText(),
            u"文件 %1 未写入：第 2 个记录（“b”）的值的第 %2 个字符 %3 是 XML 文件不能保存的"
            u"控制字符或非字符"_s.arg(out, QString::number(c.at), QString::fromLatin1(c.named)));
    }
    // The listing includes hidden files, so a temporary file left by any of the refused saves
    // would show up here.
    EXPECT_EQ(entries(), (QStringList{u"in.xml"_s, u"out.xml"_s}));

    // Everything else XML 1.0 holds goes out and comes back.
    const QString allowed = u"\t\n\r \u007F\u0085\u00A0\u2028\u2029\uD7FF\uE000\uFFFD\U0001F600"
                            u"\U0010FFFF"_s;
    // The string takes the edges of the permitted ranges: U+D7FF and U+E000 lie on either side of
    // the surrogates, U+FFFD is the last before the refused U+FFFE, and U+10FFFF is the highest
    // code point.
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    document.SetValue(u"a"_s, allowed);
    const QString good = path(u"good.xml"_s);
    ASSERT_TRUE(document.SaveToFile(good)) << document.ErrorText().toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(good)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.GetValue(u"a"_s), allowed);
}

TEST_F(DocumentFiles, RecordsGoToElementsByPositionNotByKey)
{
    const QString file =
        writeText(u"dup.xml"_s, documentXml(recordXml(u"k"_s, {}, u"first"_s, {}) +
                                            recordXml(u"K"_s, {}, u"second"_s, {}) +
                                            recordXml(u"other"_s, {}, u"third"_s, {})));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    // "k" and "K" are equal to a lookup. A save that looked up each element's key would write
    // "changed" into both; matching by position leaves "second" in place.
    document.SetValue(u"k"_s, u"changed"_s);
    const QString out = path(u"out.xml"_s);
    ASSERT_TRUE(document.SaveToFile(out));
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out));
    ASSERT_EQ(again.Records().Count(), 3);
    EXPECT_EQ(again.Records().Items(0).Value, u"changed"_s);
    EXPECT_EQ(again.Records().Items(1).Value, u"second"_s); // as it was loaded
    EXPECT_EQ(again.Records().Items(2).Value, u"third"_s);
}

TEST_F(DocumentFiles, SavingTwiceWritesTheSameBytes)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"gb2312-values.xml"_s)));
    // The last character lies outside GB2312, so the repeated saves also cover a value the
    // source's encoding cannot hold directly.
    document.SetValue(u"kyName"_s, u"改后\U0001F600"_s);
    const QString a = path(u"a.xml"_s);
    const QString b = path(u"b.xml"_s);
    ASSERT_TRUE(document.SaveToFile(a));
    ASSERT_TRUE(document.SaveToFile(b));
    EXPECT_EQ(read(a), read(b));
    // And saving what was read gives the same document again.
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(a));
    const QString c = path(u"c.xml"_s);
    // Loading and saving once more must change nothing, so repeated editing sessions do not make
    // the file drift.
    ASSERT_TRUE(again.SaveToFile(c));
    EXPECT_EQ(read(a), read(c));
}

TEST_F(DocumentFiles, SaveReplacesAnExistingFile)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    const QString out = write(u"out.xml"_s, QByteArray(10000, 'x'));
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    EXPECT_TRUE(read(out).startsWith("<?xml"));
    // The pattern is nine x's in a row. Had the new content been written over the old without
    // cutting the file, the rest of the 10000 would still be there.
    EXPECT_FALSE(read(out).contains('x' + QByteArray("xxxxxxxx")));
    EXPECT_EQ(entries(), QStringList{u"out.xml"_s});
}

TEST_F(DocumentFiles, NothingLoadedNothingSaved)
{
    TOperateXML document;
    const QString out = path(u"out.xml"_s);
    EXPECT_FALSE(document.SaveToFile(out));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(document.ErrorText().contains(out));
}

TEST_F(DocumentFiles, SaveIntoAMissingFolderFails)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    const QString out = path(u"no such folder/out.xml"_s);
    EXPECT_FALSE(document.SaveToFile(out));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(document.ErrorText().contains(out)) << document.ErrorText().toStdString();
    // The missing folder must not be created on the way to failing.
    EXPECT_EQ(entries(), QStringList());
}

TEST_F(DocumentFiles, SaveOntoAFolderFails)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    ASSERT_TRUE(QDir(path({})).mkdir(u"folder"_s));
    // The existing folder stays a folder and gets no temporary file beside it; TearDown skips it
    // because it is not a regular file.
    EXPECT_FALSE(document.SaveToFile(path(u"folder"_s)));
    EXPECT_TRUE(QFileInfo(path(u"folder"_s)).isDir());
    EXPECT_EQ(entries(), QStringList{u"folder"_s});
}

// Loaded A, failed to load a broken B: a save writes A's document with the values set,
// never B's nodes or the records read before B's fault.
TEST_F(DocumentFiles, FailedLoadKeepsTheLastDocumentForTheNextSave)
{
    const QString a = writeText(
        u"a.xml"_s, documentXml(recordXml(u"kyName"_s, u"名称"_s, u"A 的课题"_s, u"50"_s) +
                                recordXml(u"lawMan"_s, u"法人"_s, u"甲"_s, u"20"_s)));
    // The first record is complete and the second lacks its third child, so the load fails after
    // one good record has been read. That record has the same key but the limit 9, so the 50
    // checked below shows which document was saved.
    const QString b = writeText(
        u"b.xml"_s, documentXml(recordXml(u"kyName"_s, u"B 名称"_s, u"B 的课题"_s, u"9"_s) +
                                u"<F k=\"lawMan\"><c/><v>乙</v></F>"_s));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(a));
    document.SetValue(u"kyName"_s, u"改过的课题"_s);
    ASSERT_FALSE(document.LoadFromFile(b));
    EXPECT_TRUE(document.ErrorText().contains(b)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.ErrorText().contains(u"第 2 个记录元素（“lawMan”）只有 2 个子节点"_s))
        << document.ErrorText().toStdString();

    ASSERT_TRUE(document.SaveToFile(a)) << document.ErrorText().toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(a)) << again.ErrorText().toStdString();
    ASSERT_EQ(again.Records().Count(), 2);
    EXPECT_EQ(again.Records().Items(0).Extra, u"名称"_s);
    EXPECT_EQ(again.GetValue(u"kyName"_s), u"改过的课题"_s);
    EXPECT_EQ(again.GetMaxLength(u"kyName"_s), 50);
    EXPECT_EQ(again.GetValue(u"lawMan"_s), u"甲"_s);
    EXPECT_EQ(again.GetMaxLength(u"lawMan"_s), 20);
}

// Saves while files may grow to at most limit bytes, as on a nearly full disk.
bool saveWithFileSizeLimit(TOperateXML& document, const QString& out, rlim_t limit)
{
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return true; // reads as a wrong result in the callers
    // Writing past the limit raises this signal, which ends the process by default. Ignored, it
    // lets the write return an error, which is the case under test.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = document.SaveToFile(out);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return ok;
}

// A write that fails half-way, as on a full disk: the old file stays, nothing is left beside.
TEST_F(DocumentFiles, FailedWriteLeavesTheOldFileWhole)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(QStringLiteral(QUELT_TEMPLATE_SOURCE)));
    // 200000 characters take at least 200000 bytes in any encoding, well above the 65536 allowed,
    // so the write must break off part of the way. The template's limit of 2000 for this key does
    // not stop the value from being set.
    document.SetValue(u"itemInvContent"_s, QString(200000, u'字'));
    const QString out = write(u"out.xml"_s, "old content");

    EXPECT_FALSE(saveWithFileSizeLimit(document, out, 64 * 1024));
    EXPECT_EQ(read(out), QByteArray("old content"));
    EXPECT_EQ(entries(), QStringList{u"out.xml"_s});
    EXPECT_TRUE(document.ErrorText().contains(out)) << document.ErrorText().toStdString();

    // Nothing was lost from the document: with room again, the save goes through.
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out));
    EXPECT_EQ(again.GetValue(u"itemInvContent"_s), QString(200000, u'字'));
}

// A small file sits in the write buffer until closing; a failure there must be noticed too.
TEST_F(DocumentFiles, WriteFailingOnCloseIsReported)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(QStringLiteral(QUELT_TEMPLATE_SOURCE)));
    const QString out = write(u"out.xml"_s, "old content");

    // The template's 25 records need more than 100 bytes, so even this small document cannot fit.
    EXPECT_FALSE(saveWithFileSizeLimit(document, out, 100));
    EXPECT_EQ(read(out), QByteArray("old content"));
    EXPECT_EQ(entries(), QStringList{u"out.xml"_s});
}

TEST_F(DocumentFiles, ErrorTextKeepsTheLastErrorUntilTheNext)
{
    TOperateXML document;
    EXPECT_TRUE(document.ErrorText().isEmpty());
    const QString missing = path(u"missing.xml"_s);
    ASSERT_FALSE(document.LoadFromFile(missing));
    const QString first = document.ErrorText();
    ASSERT_TRUE(first.contains(missing));

    ASSERT_TRUE(document.LoadFromFile(testData(u"compact.xml"_s)));
    document.SetValue(u"kyName"_s, u"x"_s);
    EXPECT_EQ(document.GetValue(u"kyName"_s), u"x"_s);
    ASSERT_TRUE(document.SaveToFile(path(u"ok.xml"_s)));
    // A successful load, edit and save leave the old text standing. A caller must therefore go by
    // the returned result; a filled error text does not mean that the last call failed.
    EXPECT_EQ(document.ErrorText(), first);

    const QString badFolder = path(u"nowhere/out.xml"_s);
    ASSERT_FALSE(document.SaveToFile(badFolder));
    EXPECT_NE(document.ErrorText(), first);
    EXPECT_TRUE(document.ErrorText().contains(badFolder));
}

} // namespace
