// Saving where something is already there: another application's file, files in the save
// folder that no attachment of the file there names, zero amounts, and a loaded file that
// lacks records. What the user is asked, and that 取消 writes nothing.
#include "QueltWindow.h"

#include "FilledForm.h"
#include "SecondReader.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"
#include "platform/FlatEdit.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSaved = QStringLiteral("保存成功，请检查文件 ：\n\r  ");

class SaveOverTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        ASSERT_TRUE(sources.isValid());
        showActive();
    }

    QString source(const QString& name) const { return QDir(sources.path()).filePath(name); }

    void clearForm()
    {
        dialogs.answers.push_back(Dialogs::Answer::Yes);
        QTest::mouseClick(form->btnCut, Qt::LeftButton);
        ASSERT_TRUE(dialogs.answers.empty());
    }

    // The form filled in as one application, its topic named.
    void fill(const QString& topic)
    {
        FillCompleteForm(*form);
        form->edtKtmc->setText(topic);
    }

    static QString savedAt(const QString& file)
    {
        return QFileInfo(file).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }

    static QString replaceQuestion(const QString& file, const QString& topic)
    {
        return QStringLiteral("文件“%1”中已保存有课题申报“%2”（保存于 %3）。是否替换？")
            .arg(file, topic, savedAt(file));
    }

    static QString filesQuestion(const QStringList& files)
    {
        return QStringLiteral("保存文件夹中已有以下文件，保存会用本课题申报的附件将其替换：\n  ") +
               files.join(QStringLiteral("\n  ")) + QStringLiteral("\n是否替换？");
    }

    // The last save asked exactly this, with 替换 and 取消, 取消 the default.
    void expectQuestion(const Dialogs::Message& asked, const QString& text)
    {
        EXPECT_EQ(asked.text, text);
        EXPECT_EQ(asked.caption, QStringLiteral("提问"));
        EXPECT_EQ(asked.icon, Dialogs::Icon::Question);
        EXPECT_EQ(asked.buttons, Dialogs::Buttons::ReplaceCancel);
        EXPECT_EQ(asked.defaultButton, std::optional(Dialogs::Answer::Cancel));
    }

    void listFileOf(const QString& path)
    {
        UpdateSavedFileList(listFile(), [&path](TSavedLines& lines) {
            AddSavedFile(lines, path);
            return true;
        });
    }

    // The first row of the chooser that names path.
    std::function<int(const QStringList&)> rowOf(const QString& path)
    {
        return [path](const QStringList& rows) {
            const qsizetype at = rows.indexOf(path);
            EXPECT_GE(at, 0) << path.toStdString() << " is not listed";
            return int(at);
        };
    }

    QTemporaryDir sources;
};

TEST_F(SaveOverTest, AnotherApplicationsFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString file = app("plan/plan.xml");
    fill(QStringLiteral("第一课题"));
    save(app("plan.xml"));
    ASSERT_EQ(onlyMessage().text, kSaved + file);
    const QByteArray first = readBytes(file);
    const QByteArray list = readBytes(listFile());

    // A new application after Clear, with an attachment, under the same proposed name.
    clearForm();
    fill(QStringLiteral("第二课题"));
    ASSERT_TRUE(writeBytes(source("c.doc"), "C"));
    chooseFile(0, source("c.doc"));
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save(app("plan.xml"));
    expectQuestion(onlyMessage(), replaceQuestion(file, QStringLiteral("第一课题")));
    EXPECT_EQ(readBytes(file), first);
    EXPECT_EQ(readBytes(listFile()), list);
    EXPECT_EQ(QDir(app("plan")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"plan.xml"});

    dialogs.answers.push_back(Dialogs::Answer::Replace);
    save(app("plan.xml"));
    ASSERT_EQ(dialogs.messages.size(), 2u) << messageTexts().join(u" | ").toStdString();
    EXPECT_EQ(dialogs.messages.back().text, kSaved + file);
    EXPECT_EQ(SecondReaderRecord(file, "kyName").value(1), QStringLiteral("第二课题"));
    EXPECT_EQ(readBytes(app("plan/c.doc")), QByteArray("C"));
    EXPECT_EQ(readBytes(listFile()), list);

    // Its own file again: no question.
    form->edtKtmc->setText(QStringLiteral("第二课题（修改）"));
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + file);
    EXPECT_EQ(SecondReaderRecord(file, "kyName").value(1), QStringLiteral("第二课题（修改）"));

    // After a restart the file is no one's until it is loaded; then it is the form's.
    reopen();
    fill(QStringLiteral("第三课题"));
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save(app("plan.xml"));
    expectQuestion(onlyMessage(), replaceQuestion(file, QStringLiteral("第二课题（修改）")));
    load(0);
    ASSERT_EQ(onlyMessage().text, QStringLiteral("加载文件数据完成"));
    form->edtKtmc->setText(QStringLiteral("第三课题"));
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + file);
    EXPECT_EQ(SecondReaderRecord(file, "kyName").value(1), QStringLiteral("第三课题"));
}

// A file that does not read is someone's all the same.
TEST_F(SaveOverTest, AnUnreadableFileIsAskedAboutToo)
{
    const QString file = app("plan/plan.xml");
    ASSERT_TRUE(QDir(folder.path()).mkpath("plan"));
    const QByteArray foreign("<?xml version=\"1.0\"?><Application><Field/></Application>");
    ASSERT_TRUE(writeBytes(file, foreign));
    TOperateXML probe;
    ASSERT_FALSE(probe.LoadFromFile(file));
    fill(QStringLiteral("课题"));
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save(app("plan.xml"));
    expectQuestion(onlyMessage(),
                   QStringLiteral("文件“%1”已存在，但无法读取（%2），不知其中保存的是哪份课题申报"
                                  "（保存于 %3）。是否替换？")
                       .arg(file, probe.ErrorText(), savedAt(file)));
    EXPECT_EQ(readBytes(file), foreign);
    EXPECT_FALSE(QFileInfo::exists(listFile()));

    dialogs.answers.push_back(Dialogs::Answer::Replace);
    save(app("plan.xml"));
    EXPECT_EQ(dialogs.messages.back().text, kSaved + file);
    EXPECT_EQ(SecondReaderRecord(file, "kyName").value(1), QStringLiteral("课题"));

    // An application without a topic is not quoted as an empty name.
    {
        TOperateXML untitled;
        ASSERT_TRUE(untitled.LoadFromFile(file));
        untitled.SetValue("kyName", QStringLiteral("  "));
        ASSERT_TRUE(untitled.SaveToFile(file));
    }
    reopen();
    fill(QStringLiteral("课题"));
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save(app("plan.xml"));
    expectQuestion(onlyMessage(),
                   QStringLiteral("文件“%1”中已保存有一份未填课题名称的课题申报（保存于 %2）。"
                                  "是否替换？")
                       .arg(file, savedAt(file)));
}

// Save with 方案.doc, Clear, save without it, then attach a newer 方案.doc: the folder's
// 方案.doc is no longer named by the application file, and the user is asked.
TEST_F(SaveOverTest, SavingBackIntoItsOwnFolderAsksBeforeReplacingOldCopies)
{
    const QString file = app("plan/plan.xml");
    const QString plan = QStringLiteral("方案.doc");
    ASSERT_TRUE(writeBytes(source(plan), "version 1"));
    fill(QStringLiteral("课题"));
    chooseFile(0, source(plan));
    save(app("plan.xml"));
    ASSERT_EQ(onlyMessage().text, kSaved + file);

    clearForm();
    fill(QStringLiteral("课题"));
    dialogs.answers.push_back(Dialogs::Answer::Replace);
    save(app("plan.xml"));
    ASSERT_EQ(dialogs.messages.back().text, kSaved + file);
    ASSERT_EQ(SecondReaderRecord(file, "attach").value(1), QString());

    ASSERT_TRUE(writeBytes(source(plan), "version 2"));
    chooseFile(0, source(plan));
    const QByteArray before = readBytes(file);
    const QByteArray list = readBytes(listFile());
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save(app("plan.xml"));
    expectQuestion(onlyMessage(), filesQuestion({app("plan/") + plan}));
    EXPECT_EQ(readBytes(app("plan/") + plan), QByteArray("version 1"));
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(readBytes(listFile()), list);

    dialogs.answers.push_back(Dialogs::Answer::Replace);
    save(app("plan.xml"));
    ASSERT_EQ(dialogs.messages.size(), 2u) << messageTexts().join(u" | ").toStdString();
    EXPECT_EQ(dialogs.messages.back().text, kSaved + file);
    EXPECT_EQ(readBytes(app("plan/") + plan), QByteArray("version 2"));
    EXPECT_EQ(SecondReaderRecord(file, "attach").value(1), plan);

    // Now the file names it: the next save replaces it without a question.
    ASSERT_TRUE(writeBytes(source(plan), "version 3"));
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + file);
    EXPECT_EQ(readBytes(app("plan/") + plan), QByteArray("version 3"));
}

// The first platform put the first row's text into the value as typed (a full path), so its
// own copy of that file is named by no safe name; a file no attachment overwrites stays.
TEST_F(SaveOverTest, AFolderLaidOutByTheFirstPlatformAsksToo)
{
    const QString file = app("old/old.xml");
    {
        TOperateXML xml;
        ASSERT_TRUE(xml.LoadFromFile(app("Quelt.xml")));
        xml.SetValue("kySort1", "01");
        xml.SetValue("kySort2", "0100");
        xml.SetValue("schoolrecord", "00");
        xml.SetValue("Place", "1371");
        xml.SetValue("fillTime", "2010-01-02");
        xml.SetValue("kyName", QStringLiteral("旧课题"));
        xml.SetValue("attach", QStringLiteral("C:\\申报\\方案.doc;附件2.pdf"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("old"));
        ASSERT_TRUE(xml.SaveToFile(file)) << xml.ErrorText().toStdString();
    }
    ASSERT_TRUE(writeBytes(app("old/方案.doc"), "old plan"));
    ASSERT_TRUE(writeBytes(app("old/附件2.pdf"), "old second"));
    ASSERT_TRUE(writeBytes(app("old/其他.txt"), "left alone"));
    listFileOf(file);
    load(rowOf(file));
    ASSERT_EQ(onlyMessage().text, QStringLiteral("加载文件数据完成"));
    fillRequired(*form);

    ASSERT_TRUE(writeBytes(source("方案.doc"), "new plan"));
    chooseFile(0, source("方案.doc"));
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save(app("old.xml"));
    expectQuestion(onlyMessage(), filesQuestion({app("old/方案.doc")}));
    EXPECT_EQ(readBytes(app("old/方案.doc")), QByteArray("old plan"));
    EXPECT_EQ(SecondReaderRecord(file, "kyName").value(1), QStringLiteral("旧课题"));

    dialogs.answers.push_back(Dialogs::Answer::Replace);
    save(app("old.xml"));
    EXPECT_EQ(dialogs.messages.back().text, kSaved + file);
    EXPECT_EQ(readBytes(app("old/方案.doc")), QByteArray("new plan"));
    EXPECT_EQ(readBytes(app("old/附件2.pdf")), QByteArray("old second"));
    EXPECT_EQ(readBytes(app("old/其他.txt")), QByteArray("left alone"));
    EXPECT_EQ(SecondReaderRecord(file, "attach").value(1), QStringLiteral("方案.doc;附件2.pdf"));
}

// No self-funding is common: an amount that rounds to zero is kept as "0" and saves.
TEST_F(SaveOverTest, AZeroAmountSaves)
{
    const char* const zeros[] = {"0", "0.00", ".", "0.004"};
    int n = 0;
    for (TFlatEdit* field : {form->selfFina, form->edtZtr}) {
        for (const char* zero : zeros) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + zero);
            FillCompleteForm(*form);
            field->SetText(QString());
            field->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
            QTest::keyClicks(field, QString::fromLatin1(zero));
            const QString chosen = app(QStringLiteral("zero%1.xml").arg(++n));
            save(chosen);
            const QString file = SaveTargetFor(chosen).FileName;
            EXPECT_EQ(onlyMessage().text, kSaved + file);
            EXPECT_EQ(field->Text(), QStringLiteral("0"));
            const char* key = field == form->selfFina ? "selffina" : "devotion";
            EXPECT_EQ(SecondReaderRecord(file, key).value(1), QStringLiteral("0"));
        }
    }
}

// A loaded file without some records: Save adds them, captioned and limited as the template
// has them, with what was typed, and says which it added.
TEST_F(SaveOverTest, MissingRecordsAreAddedAndNamed)
{
    TOperateXML templ;
    ASSERT_TRUE(templ.LoadFromFile(app("Quelt.xml")));
    const struct
    {
        const char* name;
        QStringList dropped;
        QString named;
    } cases[] = {
        {"Cellphone", {"cellphone"}, QStringLiteral("手机")},
        {"Two", {"cellphone", "selffina"}, QStringLiteral("自筹经费、手机")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = app(QStringLiteral("%1.xml").arg(QLatin1String(c.name)));
        const QString file = SaveTargetFor(chosen).FileName;
        {
            TOperateXML xml;
            ASSERT_TRUE(xml.LoadFromFile(app("Quelt.xml")));
            xml.SetValue("kySort1", "01");
            xml.SetValue("kySort2", "0100");
            xml.SetValue("schoolrecord", "00");
            xml.SetValue("fillTime", "2010-01-02");
            ASSERT_TRUE(QDir(folder.path()).mkpath(QLatin1String(c.name)));
            ASSERT_TRUE(xml.SaveToFile(file));
        }
        // The records dropped from the file's bytes, the rest as the template writes them.
        QByteArray bytes = readBytes(file);
        for (const QString& key : c.dropped) {
            const qsizetype from = bytes.indexOf("<Field key=\"" + key.toLatin1() + "\">");
            ASSERT_GE(from, 0);
            const qsizetype to = bytes.indexOf("</Field>", from) + qsizetype(strlen("</Field>"));
            bytes.remove(from, to - from);
        }
        ASSERT_TRUE(writeBytes(file, bytes));
        for (const QString& key : c.dropped) {
            ASSERT_TRUE(SecondReaderRecord(file, key).isEmpty());
        }

        listFileOf(file);
        load(rowOf(file));
        ASSERT_EQ(onlyMessage().text, QStringLiteral("加载文件数据完成"));
        FillCompleteForm(*form);
        form->cellphone->SetText(QString());
        form->cellphone->setFocus();
        QTest::keyClicks(form->cellphone, QStringLiteral("13912345678"));
        save(chosen);
        EXPECT_EQ(onlyMessage().text,
                  kSaved + file + QStringLiteral("\n已按模板添加原文件中缺少的字段：") + c.named);
        for (const QString& key : c.dropped) {
            const TXMLRecord* model = templ.FindRecord(key);
            ASSERT_NE(model, nullptr);
            const QStringList record = SecondReaderRecord(file, key);
            ASSERT_EQ(record.size(), 3) << key.toStdString();
            EXPECT_EQ(record[0], model->Extra);
            EXPECT_EQ(record[1], form->FieldControls().Text(FieldOf(key)));
            EXPECT_EQ(record[2],
                      model->MaxLength > 0 ? QString::number(model->MaxLength) : QString());
        }
        EXPECT_EQ(SecondReaderRecord(file, "cellphone").value(1), QStringLiteral("13912345678"));
        // The records follow the file's own, each once.
        const auto records = SecondReaderRecords(file);
        EXPECT_EQ(records.size(), qsizetype(Fields().size()));
        EXPECT_EQ(records.back().first, QStringLiteral("cellphone"));

        // Once there, nothing more is added or said.
        save(chosen);
        EXPECT_EQ(onlyMessage().text, kSaved + file);
        EXPECT_EQ(SecondReaderRecords(file).size(), qsizetype(Fields().size()));
    }
}

} // namespace
