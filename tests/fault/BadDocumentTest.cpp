// Hostile field-record files, through quelt-dump as a child process with a deadline: each
// gives the right result or fails with a message naming the file, and none crashes or
// hangs. Big inputs are made at run time; small broken files lie in tests/data/fault.
#include "ChildProcess.h"
#include "FaultFiles.h"
#include "ParamName.h"
#include "document/UnitXML.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace faultfiles;
using namespace std::chrono_literals;

namespace {

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// One record element; the parts are markup already.
QByteArray record(const QByteArray& key, const QByteArray& extra, const QByteArray& value,
                  const QByteArray& limit)
{
    return "<Field key=\"" + key + "\"><Caption>" + extra + "</Caption><Value>" + value +
           "</Value><MaxLength>" + limit + "</MaxLength></Field>\n";
}

QByteArray application(const QByteArray& records)
{
    return Declaration + "<Application>\n" + records + "</Application>\n";
}

QByteArray nested(int levels, const QByteArray& inner)
{
    return QByteArray("<x>").repeated(levels) + inner + QByteArray("</x>").repeated(levels);
}

class BadDocument : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString path(const QString& name) const { return FDir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString file = path(name);
        EXPECT_TRUE(writeBytes(file, bytes)) << file.toStdString();
        return file;
    }

    // quelt-dump with these arguments, which must end by itself within the deadline.
    static ChildResult dump(const QStringList& arguments, std::chrono::milliseconds deadline = 120s)
    {
        ChildOptions options;
        options.timeout = deadline;
        ChildResult result = runChild(QStringList{dumpProgram()} + arguments, options);
        EXPECT_TRUE(result.exitedNormally()) << result.describe();
        std::printf("  quelt-dump %s: %.2f s\n",
                    arguments.value(1, QStringLiteral("(dump)")).toUtf8().constData(),
                    result.elapsed.count());
        return result;
    }

    // The value and limit of key, as --get prints them.
    static QByteArray get(const QString& file, const QString& key)
    {
        const ChildResult result = dump({file, QStringLiteral("--get"), key});
        EXPECT_TRUE(result.exitedWith(0)) << result.describe();
        return result.out;
    }

    static void setAndSave(const QString& file, const QString& pair, const QString& out)
    {
        const ChildResult result =
            dump({file, QStringLiteral("--set"), pair, QStringLiteral("--save"), out});
        EXPECT_TRUE(result.exitedWith(0)) << result.describe();
        expectStrictlyWellFormed(out);
    }

    // What quelt-dump wrote must be well-formed XML to another reader, in its encoding.
    static void expectStrictlyWellFormed(const QString& file)
    {
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is missing (libxml2-utils)";
        const ChildResult lint =
            runChild({xmllint, QStringLiteral("--noout"), QStringLiteral("--nonet"),
                      QStringLiteral("--huge"), file});
        EXPECT_TRUE(lint.exitedWith(0)) << lint.describe();
    }

private:
    QTemporaryDir FDir;
};

// A value nested a million elements deep reads as its text and is replaced whole; nesting
// elsewhere in a record is written back as it was read.
TEST_F(BadDocument, AMillionLevelsDeepInAValue)
{
    const QByteArray deep = nested(1000000, gbk(QStringLiteral("深")));
    const QString file =
        write(QStringLiteral("deep.xml"),
              application(record("deep", gbk(QStringLiteral("说明")), deep, "8") +
                          record("kyName", "", gbk(QStringLiteral("课题")), "50")));
    EXPECT_EQ(get(file, QStringLiteral("deep")), QStringLiteral("深\t8\n").toUtf8());

    const QString out = path(QStringLiteral("out.xml"));
    setAndSave(file, QStringLiteral("deep=浅"), out);
    EXPECT_EQ(get(out, QStringLiteral("deep")), QStringLiteral("浅\t8\n").toUtf8());
    EXPECT_EQ(get(out, QStringLiteral("kyName")), QStringLiteral("课题\t50\n").toUtf8());
}

TEST_F(BadDocument, AMillionLevelsDeepInTheCaptionIsKept)
{
    const QByteArray deep = nested(1000000, gbk(QStringLiteral("深处的说明")));
    const QString file = write(QStringLiteral("deep.xml"),
                               application(record("deep", deep, "v", "") +
                                           record("kyName", "", gbk(QStringLiteral("课题")), "")));
    const QString out = path(QStringLiteral("out.xml"));
    setAndSave(file, QStringLiteral("kyName=新课题"), out);

    const ChildResult before = dump({file});
    const ChildResult after = dump({out});
    ASSERT_TRUE(before.exitedWith(0)) << before.describe();
    ASSERT_TRUE(after.exitedWith(0)) << after.describe();
    EXPECT_EQ(after.out,
              QByteArray(before.out)
                  .replace(QStringLiteral("课题").toUtf8(), QStringLiteral("新课题").toUtf8()));
    EXPECT_TRUE(before.out.startsWith(QStringLiteral("deep\t深处的说明\tv\t0\n").toUtf8()));
    // Written without indentation: a million levels of it would take terabytes.
    EXPECT_LT(QFileInfo(out).size(), 2 * QFileInfo(file).size());
}

TEST_F(BadDocument, AMillionLevelsThatNeverCloseFailInWords)
{
    const QString file = write(QStringLiteral("open.xml"),
                               Declaration + "<Application><Field key=\"a\"><Caption/><Value>" +
                                   QByteArray("<x>").repeated(1000000));
    const ChildResult result = dump({file});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_TRUE(QString::fromUtf8(result.err).contains(file)) << result.describe();
}

// About 50 MB of template, as many records or as one value.
struct BigCase
{
    const char* name;
    int records;
    int valueRepeats; // of a 10-character Chinese piece, in each record
};

const BigCase BigCases[] = {
    {"ManyRecords", 200000, 11},
    {"OneHugeValue", 1, 2500000},
};

void PrintTo(const BigCase& c, std::ostream* os)
{
    *os << c.name;
}

class BigTemplate : public BadDocument, public ::testing::WithParamInterface<BigCase>
{
};

TEST_P(BigTemplate, LoadsSavesAndReadsBack)
{
    const BigCase& c = GetParam();
    const QByteArray piece = gbk(QStringLiteral("环境保护科研课题申报"));
    QByteArray records;
    records.reserve(qsizetype(c.records) * (piece.size() * c.valueRepeats + 120));
    for (int i = 0; i < c.records; ++i) {
        const QByteArray key = "key" + QByteArray::number(i);
        records += record(key, "c", key + piece.repeated(c.valueRepeats), "0");
    }
    const QString file = write(QStringLiteral("big.xml"), application(records));
    ASSERT_GE(QFileInfo(file).size(), 50'000'000);

    const QString last = QStringLiteral("key%1").arg(c.records - 1);
    const QByteArray lastValue =
        last.toUtf8() + QStringLiteral("环境保护科研课题申报").repeated(c.valueRepeats).toUtf8();
    EXPECT_EQ(get(file, last), lastValue + "\t0\n");

    const QString out = path(QStringLiteral("out.xml"));
    setAndSave(file, last + QStringLiteral("=末"), out);
    EXPECT_EQ(get(out, last), QStringLiteral("末\t0\n").toUtf8());
    if (c.records > 1) {
        EXPECT_EQ(get(out, QStringLiteral("key0")), get(file, QStringLiteral("key0")));
    }
}

INSTANTIATE_TEST_SUITE_P(FiftyMegabytes, BigTemplate, ::testing::ValuesIn(BigCases), ParamName);

TEST_F(BadDocument, ARecordWithTenThousandAttributes)
{
    QByteArray attributes = "key=\"wide\"";
    for (int i = 1; i < 10000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"" + gbk(QStringLiteral("属性")) +
                      QByteArray::number(i) + "\"";
    const QString file = write(
        QStringLiteral("wide.xml"),
        application("<Field " + attributes + "><Caption/><Value>" + gbk(QStringLiteral("宽")) +
                    "</Value><MaxLength>5</MaxLength></Field>\n" + record("kyName", "", "", "")));
    EXPECT_EQ(get(file, QStringLiteral("wide")), QStringLiteral("宽\t5\n").toUtf8());

    const QString out = path(QStringLiteral("out.xml"));
    setAndSave(file, QStringLiteral("wide=窄"), out);
    EXPECT_EQ(get(out, QStringLiteral("wide")), QStringLiteral("窄\t5\n").toUtf8());
    const QByteArray saved = readBytes(out);
    EXPECT_TRUE(saved.contains(attributes)) << "the attributes were not written back as read";
}

// Whatever is not a regular file is refused at once: opening a pipe that has no writer, or
// reading a device that never ends, must not hang the program.
TEST_F(BadDocument, PipesAndDevicesAreRefusedWithoutWaiting)
{
    const QString pipe = path(QStringLiteral("pipe.xml"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct
    {
        QString file;
        QString kind;
    } cases[] = {
        {pipe, QStringLiteral("命名管道")},
        {QStringLiteral("/dev/zero"), QStringLiteral("字符设备")},
        {path(QString()), QStringLiteral("文件夹")},
    };
    for (const auto& c : cases) {
        for (const QStringList& more : {QStringList(), QStringList{u"--get"_qs, u"kyName"_qs}}) {
            const ChildResult result = dump(QStringList{c.file} + more, 20s);
            EXPECT_TRUE(result.exitedWith(1)) << result.describe();
            EXPECT_EQ(
                QString::fromUtf8(result.err),
                QStringLiteral("无法读取文件 %1：它不是普通文件，而是%2\n").arg(c.file, c.kind));
        }
    }
}

// Entities that grow without end (nested, or one large entity used many times) end the load
// quickly, with a message and without taking much memory.
TEST_F(BadDocument, EntityBombsEndQuicklyInWords)
{
    QByteArray laughs = "<!DOCTYPE A [<!ENTITY l0 \"" + QStringLiteral("哈").toUtf8() + "\">";
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><A><F k=\"a\"><c/><v>&l11;</v><m/></F></A>";
    const QByteArray big = QByteArray("x").repeated(4 * 1024 * 1024);
    const QByteArray quadratic = "<!DOCTYPE A [<!ENTITY big \"" + big +
                                 "\">]><A><F k=\"&big;\"><c/><v>" +
                                 QByteArray("&big;").repeated(100000) + "</v><m/></F></A>";
    for (const QByteArray& bomb : {laughs, quadratic}) {
        const QString file = write(QStringLiteral("bomb.xml"), bomb);
        const ChildResult result = dump({file, u"--get"_qs, u"a"_qs}, 20s);
        EXPECT_TRUE(result.exitedWith(1)) << result.describe();
        EXPECT_TRUE(
            QString::fromUtf8(result.err).startsWith(u"文件 %1 不是格式正确的 XML"_qs.arg(file)))
            << result.describe();
        EXPECT_LT(result.elapsed.count(), 10.0);
    }
}

// The small broken files: those under invalid/ must fail in words, those under loads/
// must load and come back the same after a save.
QStringList fixtures(const QString& folder)
{
    QStringList names;
    QDirIterator it(testData(u"fault/"_qs + folder), QDir::Files);
    while (it.hasNext())
        names << folder + u'/' + QFileInfo(it.next()).fileName();
    names.sort();
    return names;
}

std::string fixtureName(const ::testing::TestParamInfo<QString>& info)
{
    std::string name;
    for (char c : info.param.toStdString())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class BrokenFixture : public BadDocument, public ::testing::WithParamInterface<QString>
{
};

TEST_P(BrokenFixture, FailsNamingTheFile)
{
    const QString file = testData(u"fault/"_qs + GetParam());
    const ChildResult result = dump({file}, 30s);
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_TRUE(QString::fromUtf8(result.err).contains(file)) << result.describe();

    TOperateXML document;
    EXPECT_FALSE(document.LoadFromFile(file));
    EXPECT_TRUE(document.ErrorText().contains(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.Records().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Invalid, BrokenFixture, ::testing::ValuesIn(fixtures(u"invalid"_qs)),
                         fixtureName);

class OddFixture : public BadDocument, public ::testing::WithParamInterface<QString>
{
};

TEST_P(OddFixture, LoadsAndComesBackTheSame)
{
    const QString file = testData(u"fault/"_qs + GetParam());
    const ChildResult before = dump({file}, 30s);
    ASSERT_TRUE(before.exitedWith(0)) << before.describe();
    const QString out = path(QStringLiteral("out.xml"));
    const ChildResult saved = dump({file, QStringLiteral("--save"), out}, 30s);
    ASSERT_TRUE(saved.exitedWith(0)) << saved.describe();
    const ChildResult after = dump({out}, 30s);
    ASSERT_TRUE(after.exitedWith(0)) << after.describe();
    EXPECT_EQ(after.out, before.out);
    expectStrictlyWellFormed(out);
}

INSTANTIATE_TEST_SUITE_P(Loads, OddFixture, ::testing::ValuesIn(fixtures(u"loads"_qs)),
                         fixtureName);

} // namespace

// Random damage to the real template, loaded in this process: a load either fails with a
// message or gives records that a save and a second load give back unchanged.
TEST_F(BadDocument, RandomlyDamagedTemplatesLoadOrFailInWords)
{
    const QByteArray original = readBytes(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"));
    ASSERT_FALSE(original.isEmpty());
    std::mt19937_64 random = randomEngine();
    const auto below = [&random](qsizetype n) {
        return qsizetype(
            std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(0, n - 1))(random));
    };
    const QString file = path(QStringLiteral("damaged.xml"));
    const QString out = path(QStringLiteral("out.xml"));
    int loaded = 0;
    constexpr int Cases = 600;
    for (int n = 0; n < Cases; ++n) {
        QByteArray bytes = original;
        const int damage = n % 2 == 0 ? 1 : 1 + int(below(4));
        for (int d = 0; d < damage; ++d) {
            const qsizetype at = below(bytes.size());
            switch (below(5)) {
            case 0: // a random byte
                bytes[at] = char(below(256));
                break;
            case 1: // a byte of markup
                bytes[at] = "<>/=\"&;?!-[]"[below(12)];
                break;
            case 2: // cut
                bytes.remove(at, 1 + below(64));
                break;
            case 3: // a copy of another stretch
                bytes.insert(at, bytes.mid(below(bytes.size()), 1 + below(200)));
                break;
            default: // junk
                for (qsizetype k = 1 + below(32); k > 0; --k)
                    bytes.insert(at, char(below(256)));
            }
        }
        ASSERT_TRUE(writeBytes(file, bytes));
        TOperateXML document;
        if (!document.LoadFromFile(file)) {
            EXPECT_FALSE(document.ErrorText().isEmpty()) << "case " << n;
            continue;
        }
        ++loaded;
        if (!document.SaveToFile(out)) {
            // Damage can put a character that GB2312 lacks into a name or a comment, where
            // no reference can stand: that alone may stop the save, and says so.
            ASSERT_TRUE(document.ErrorText().contains(u"无法以 GB2312 编码写在"_qs))
                << "case " << n << ": " << document.ErrorText().toStdString();
            continue;
        }
        TOperateXML again;
        ASSERT_TRUE(again.LoadFromFile(out))
            << "case " << n << ": " << again.ErrorText().toStdString();
        ASSERT_EQ(again.Records().Count(), document.Records().Count()) << "case " << n;
        for (qsizetype i = 0; i < document.Records().Count(); ++i) {
            const TXMLRecord& a = document.Records().Items(i);
            const TXMLRecord& b = again.Records().Items(i);
            ASSERT_EQ(b.Key, a.Key) << "case " << n << ", record " << i;
            ASSERT_EQ(b.Extra, a.Extra) << "case " << n << ", record " << i;
            ASSERT_EQ(b.Value, a.Value) << "case " << n << ", record " << i;
            ASSERT_EQ(b.MaxLength, a.MaxLength) << "case " << n << ", record " << i;
        }
    }
    std::printf("%d of %d damaged templates loaded\n", loaded, Cases);
}

// Values of white space alone, line breaks among them, come back from a save whatever kind
// of node holds them (found by the fuzzer: a carriage return written into a CDATA section
// came back as a line feed).
TEST_F(BadDocument, WhiteSpaceValuesSurviveASave)
{
    const QByteArray valueNodes[] = {
        "<Value>old</Value>",      // an element, as in the template
        "<Value/>",                // an empty one
        "&#13;old",                // a text node itself
        "<![CDATA[old]]>",         // a CDATA section itself
        "<![CDATA[old]]><!--7-->", // one with a comment beside it (the limit)
    };
    const QString values[] = {QStringLiteral("\r\n"),   QStringLiteral("\r"),
                              QStringLiteral(" \r\n "), QStringLiteral("\t\n"),
                              QStringLiteral("   "),    QStringLiteral("\r\n\r\n"),
                              QStringLiteral("a\r\nb"), QStringLiteral("]]>\r")};
    int n = 0;
    for (const QByteArray& valueNode : valueNodes) {
        for (const QString& value : values) {
            SCOPED_TRACE(valueNode.toStdString() + " holding " +
                         value.toUtf8().toHex().toStdString());
            const QString file = write(
                QStringLiteral("in%1.xml").arg(n),
                application("<Field key=\"k\"><Caption/>" + valueNode + "<MaxLength/></Field>\n"));
            const QString out = path(QStringLiteral("out%1.xml").arg(n++));
            TOperateXML document;
            ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
            document.SetValue(QStringLiteral("k"), value);
            ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
            TOperateXML again;
            ASSERT_TRUE(again.LoadFromFile(out)) << again.ErrorText().toStdString();
            EXPECT_EQ(again.GetValue(QStringLiteral("k")).toUtf8().toHex(), value.toUtf8().toHex());
            EXPECT_EQ(again.Records().Count(), 1);
        }
    }
}
