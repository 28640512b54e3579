// The recovery copy's document: what the form holds reads back exactly, and nothing that is
// not a whole copy reads at all.
#include "recovery/RecoveryCopy.h"

#include "SecondReader.h"
#include "TempFolder.h"
#include "application/FieldTable.h"

#include <QStringDecoder>

namespace {

// A form as a user leaves it: Chinese in the memos and several fields, text no code page
// but Unicode holds, markup characters, line breaks, three attachment rows of which one
// has no file yet.
TRecoveryForm sampleForm()
{
    TRecoveryForm form;
    form.Values.SetValue(u"kyName", QStringLiteral("城市<地下>管网 & “监测” 研究"));
    form.Values.SetValue(u"declareDept", QStringLiteral("某某大学 𠀋 研究院"));
    form.Values.SetValue(u"kySort1", QStringLiteral("02"));
    form.Values.SetValue(u"fillTime", QStringLiteral("2027-01-01"));
    form.Values.SetValue(u"itemInvContent",
                         QStringLiteral("第一段：研究内容。\n第二段：😀 ①\r\n  缩进的第三段\t制表"));
    form.Values.SetValue(u"referFruit", QStringLiteral("提交成果：报告一份]]>，软件一套"));
    form.RowTexts = {QStringLiteral("方案.doc"), QStringLiteral("预算 表.xls"),
                     QStringLiteral("手写的说明")};
    form.RowFiles = {QStringLiteral("/home/甲/文档/方案.doc"),
                     QStringLiteral("/tmp/a b/预算 表.xls"), QString()};
    form.OwnerFile = QStringLiteral("/home/甲/课题申报/张三(某某大学)/张三(某某大学).xml");
    form.ChangedAt = QDateTime(QDate(2027, 1, 1), QTime(13, 5, 7, 250));
    return form;
}

class RecoveryCopy : public TempFolder
{
};

} // namespace

TEST_F(RecoveryCopy, EveryValueRowAndTheOwnerReadBackExactlyAndTheFileIsUtf8ThatOthersRead)
{
    ASSERT_TRUE(Fields().size() > 0);
    const TRecoveryForm form = sampleForm();
    ASSERT_EQ(form.Values.Value(u"itemInvContent").isEmpty(), false)
        << "the memo key is not itemInvContent";
    QString error;
    const QByteArray bytes = ComposeRecoveryCopy(form, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    write(QStringLiteral("copy.xml"), bytes);

    TRecoveryForm read;
    ASSERT_TRUE(ReadRecoveryCopy(path(QStringLiteral("copy.xml")), &read, &error))
        << error.toStdString();
    EXPECT_EQ(read, form);
    EXPECT_EQ(read.Values.Value(u"itemInvContent"), form.Values.Value(u"itemInvContent"));
    EXPECT_EQ(read.RowFiles, form.RowFiles);

    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(text.contains(QStringLiteral("😀"))) << "written as a reference, not as text";
    EXPECT_TRUE(IsWellFormedXml(path(QStringLiteral("copy.xml"))));
}

TEST_F(RecoveryCopy, AnEmptyFormOfOneEmptyRowReadsBackAsItself)
{
    TRecoveryForm form;
    form.RowTexts = {QString()};
    form.RowFiles = {QString()};
    form.ChangedAt = QDateTime(QDate(2026, 12, 31), QTime(23, 59));
    QString error;
    TRecoveryForm read;
    ASSERT_TRUE(ReadRecoveryCopyBytes(ComposeRecoveryCopy(form, &error), QStringLiteral("c"), &read,
                                      &error))
        << error.toStdString();
    EXPECT_EQ(read, form);
    EXPECT_EQ(RecoveryTitle(read), QStringLiteral("（未填课题名称）"));
    EXPECT_EQ(RecoveryTitle(sampleForm()), QStringLiteral("城市<地下>管网 & “监测” 研究"));
}

// Cut short anywhere (a write torn by a crash), a copy never reads as a form: not as an
// empty one, nor as one with fewer rows or values.
TEST_F(RecoveryCopy, NoPrefixOfACopyReads)
{
    QString error;
    const QByteArray bytes = ComposeRecoveryCopy(sampleForm(), &error);
    ASSERT_FALSE(bytes.isEmpty());
    // The end tag's line break is the only byte the document can do without.
    const qsizetype whole = bytes.endsWith('\n') ? bytes.size() - 1 : bytes.size();
    for (qsizetype size = 0; size < whole; ++size) {
        TRecoveryForm read;
        EXPECT_FALSE(ReadRecoveryCopyBytes(bytes.left(size), QStringLiteral("c"), &read, &error))
            << "a copy cut at byte " << size << " of " << bytes.size() << " read";
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(RecoveryCopy, ACopyMissingARecordOfItsOwnOrAFieldDoesNotRead)
{
    QString error;
    const QByteArray bytes = ComposeRecoveryCopy(sampleForm(), &error);
    struct Case
    {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"key=\"recovery.format\"", "key=\"recovery.formatx\""},
        {"key=\"recovery.owner\"", "key=\"recovery.ownerx\""},
        {"key=\"recovery.changed\"", "key=\"recovery.changedx\""},
        {"key=\"recovery.row.2.file\"", "key=\"recovery.row.2.filex\""},
        {"key=\"kyName\"", "key=\"kyNamex\""},
        {"<Value>3</Value>", "<Value>4</Value>"},           // more rows than recorded
        {"<Value>1</Value>", "<Value>2</Value>"},           // another format
        {"<QueltRecovery>", "<QueltRecovery>\n  <Other/>"}, // a record without three children
    };
    for (const Case& c : cases) {
        QByteArray changed = bytes;
        ASSERT_TRUE(changed.contains(c.from)) << c.from;
        const qsizetype at = changed.indexOf(c.from);
        changed.replace(at, qsizetype(qstrlen(c.from)), c.to);
        TRecoveryForm read;
        EXPECT_FALSE(ReadRecoveryCopyBytes(changed, QStringLiteral("c"), &read, &error)) << c.to;
    }
    TRecoveryForm read;
    EXPECT_FALSE(ReadRecoveryCopy(path(QStringLiteral("none.xml")), &read, &error));
}

TEST_F(RecoveryCopy, AValueXmlCannotHoldIsRefusedWithAReason)
{
    TRecoveryForm form = sampleForm();
    form.Values.SetValue(u"itemInvContent", QStringLiteral("a\x01b"));
    QString error;
    EXPECT_TRUE(ComposeRecoveryCopy(form, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
