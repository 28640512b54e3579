// A save writes every record's value back, also those nobody set since the load: a value
// child that does not hold its value as one plain text node is rewritten as one, and what
// the encoding cannot hold comes back as character references.
#include "document/UnitXML.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts values that are not plain text through a load and a save of TOperateXML and checks what
// comes out. A test writes XML bytes into a temporary folder of its own, loads them, saves under
// another name there and loads that file into a second document, so the values compared come from
// the saved bytes and not from memory. The raw bytes are examined as well where a reload would
// hide the difference, as with a leftover sub-element or the spelling of a character reference.
class UnchangedValues : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // The file closes as f goes out of scope, so the bytes are flushed before the caller can load
    // the returned path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path(name);
    }
    QByteArray read(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

// Five records with five ways to hold a value: mixed with a sub-element, a lone space as a
// reference, CDATA, a carriage return as a reference, and plain text. The m child is a number, a
// number between spaces, or empty.
const char* const Rich = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<A>\n"
                         "  <F k=\"sub\"><c>cap</c><v><b>bold</b> tail</v><m>7</m></F>\n"
                         "  <F k=\"space\"><c>cap</c><v>&#32;</v><m/></F>\n"
                         "  <F k=\"cdata\"><c>cap</c><v><![CDATA[x<y]]></v><m/></F>\n"
                         "  <F k=\"cr\"><c>cap</c><v>a&#13;b</v><m/></F>\n"
                         "  <F k=\"plain\"><c>cap</c><v>same</v><m> 12 </m></F>\n"
                         "</A>\n";

TEST_F(UnchangedValues, ValuesComeBackAndSubElementsAreFlattened)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(write(QStringLiteral("rich.xml"), Rich)))
        << document.ErrorText().toStdString();
    const QString out = path(QStringLiteral("out.xml"));
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();

    const QByteArray saved = read(out);
    EXPECT_FALSE(saved.contains("<b>")) << saved.toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    ASSERT_EQ(again.Records().Count(), 5);
    // Flattening joins the text at all depths in document order: "bold" from the sub-element and "
    // tail" after it.
    EXPECT_EQ(again.GetValue(QStringLiteral("sub")), QStringLiteral("bold tail"));
    EXPECT_EQ(again.GetValue(QStringLiteral("space")), QStringLiteral(" "));
    EXPECT_EQ(again.GetValue(QStringLiteral("cdata")), QStringLiteral("x<y"));
    // An XML parser turns a literal carriage return into a line feed, so this value survives only
    // if the save writes it as a reference again.
    EXPECT_EQ(again.GetValue(QStringLiteral("cr")), QStringLiteral("a\rb"));
    EXPECT_EQ(again.GetValue(QStringLiteral("plain")), QStringLiteral("same"));
    EXPECT_EQ(again.GetMaxLength(QStringLiteral("plain")), 12);
    EXPECT_EQ(again.GetMaxLength(QStringLiteral("sub")), 7);
}

TEST_F(UnchangedValues, ValueSetAfterASaveIsWrittenByTheNext)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(write(QStringLiteral("rich.xml"), Rich)));
    ASSERT_TRUE(document.SaveToFile(path(QStringLiteral("first.xml"))));
    // The key differs in case from the file's "plain"; the lookup has to ignore case for the
    // change to show up below.
    document.SetValue(QStringLiteral("PLAIN"), QStringLiteral("changed"));
    const QString second = path(QStringLiteral("second.xml"));
    ASSERT_TRUE(document.SaveToFile(second));
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(second));
    EXPECT_EQ(again.GetValue(QStringLiteral("plain")), QStringLiteral("changed"));
    EXPECT_EQ(again.GetValue(QStringLiteral("sub")), QStringLiteral("bold tail"));
}

TEST_F(UnchangedValues, CharacterOutsideTheCodePageStaysAReference)
{
    // Hangul is not in code page 936: the file holds it as a reference, and so does the save.
    const QByteArray file = QStringEncoder("GBK").encode(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                       "<A><F k=\"a\"><c>说明</c><v>韩文&#xD55C;字</v><m/></F>"
                       "<F k=\"b\"><c>说明</c><v>中文</v><m>8</m></F></A>\n"));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(write(QStringLiteral("gbk.xml"), file)))
        << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(QStringLiteral("a")), QStringLiteral("韩文한字"));
    const QString out = path(QStringLiteral("out.xml"));
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();

    const QByteArray saved = read(out);
    QStringDecoder decoder("GBK");
    // The decoder works lazily: the conversion to QString runs it, so hasError has to be asked
    // after this line.
    const QString text = decoder.decode(saved);
    EXPECT_FALSE(decoder.hasError());
    // Reloading would accept any spelling of the reference, so its exact form is checked in the
    // text.
    EXPECT_TRUE(text.contains(QStringLiteral("韩文&#xD55C;字"))) << text.toStdString();
    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
    EXPECT_EQ(again.GetValue(QStringLiteral("a")), QStringLiteral("韩文한字"));
    EXPECT_EQ(again.GetValue(QStringLiteral("b")), QStringLiteral("中文"));
}

} // namespace
