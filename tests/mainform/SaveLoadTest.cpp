// Saving and loading applications through the real window: the form, its attachments,
// the application file and the saved-file list.
#include "ParamName.h"
#include "QueltWindow.h"

#include "QtPrinters.h"
#include "SecondReader.h"
#include "application/SavePaths.h"
#include "base/MessageText.h"
#include "base/PlainFile.h"
#include "document/UnitXML.h"
#include "listfile/UnitListFile.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"
#include "platform/Views.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QToolButton>

namespace {

const QString kSaved = QStringLiteral("保存成功，请检查文件 ：\n\r  ");
const QString kLoaded = QStringLiteral("加载文件数据完成");

class SaveLoadTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        ASSERT_TRUE(sources.isValid());
        showActive();
    }

    QString source(const QString& name) const { return QDir(sources.path()).filePath(name); }
    void fillForm()
    {
        form->cbKtlb1->SetItemIndex(1);
        form->cbKtlb1Change();
        form->cbktlb2->SetItemIndex(3);
        form->CityName->SetItemIndex(9); // 连云港, 1380
        form->cbItemLevel->SetItemIndex(2);
        form->schoolrecordcomb->SetItemIndex(5);
        form->dtpTbrq->SetDate(QDate(2009, 3, 5));
        for (const auto& [edit, text] : texts())
            edit->setText(text);
        form->meXmyjnr->SetText(QStringLiteral("第一行\r\n  第二行 "));
        form->meTjcg->SetText(QStringLiteral("报告\r\n\r\n软件"));
    }

    std::vector<std::pair<TFlatEdit*, QString>> texts() const
    {
        return {
            {form->edtKtmc, QStringLiteral("水处理 研究 ")},
            {form->edtSbdw, QStringLiteral("环保所")},
            {form->edtFdbr, QStringLiteral("王五")},
            {form->edtFddbrdh, QStringLiteral("025-1234")},
            {form->edtDwdz, QStringLiteral("南京市 北京路 1 号")},
            {form->edtDwdzyb, QStringLiteral("210000")},
            {form->edtKtfzr, QStringLiteral(" 张三 ")},
            {form->edtZgbm, QStringLiteral("环保厅")},
            {form->edtZC, QStringLiteral("研究员")},
            {form->edtZw, QStringLiteral("所长")},
            {form->edtZtr, QStringLiteral("12.5")},
            {form->edtSqjf, QStringLiteral("12.345")},
            {form->edtDh, QStringLiteral("025-5678")},
            {form->edtEmail, QStringLiteral("z@example.org")},
            {form->selfFina, QStringLiteral(".5")},
            {form->cellphone, QStringLiteral("13900000000")},
        };
    }

    // Three attachment files, chosen on the first row and two added rows.
    void attachThree()
    {
        ASSERT_TRUE(writeBytes(source("a.doc"), QByteArray("first\0file", 10)));
        ASSERT_TRUE(writeBytes(source("b.pdf"), "%PDF second"));
        ASSERT_TRUE(
            writeBytes(source(QStringLiteral("附件 三.txt")), QStringLiteral("第三").toUtf8()));
        chooseFile(0, source("a.doc"));
        QTest::mouseClick(form->dxButton1, Qt::LeftButton);
        chooseFile(1, source("b.pdf"));
        QTest::mouseClick(form->dxButton1, Qt::LeftButton);
        chooseFile(2, source(QStringLiteral("附件 三.txt")));
    }

    template <typename T> T* row(const char* prefix, int n) const
    {
        return form->FlatPanel1->findChild<T*>(QLatin1String(prefix) + QString::number(n),
                                               Qt::FindDirectChildrenOnly);
    }

    // A saved application written directly, with the given values over the template's.
    QString writeApplication(const QString& path,
                             const std::vector<std::pair<QString, QString>>& values)
    {
        TOperateXML xml;
        EXPECT_TRUE(xml.LoadFromFile(app("Quelt.xml")));
        xml.SetValue("kySort1", "01");
        xml.SetValue("kySort2", "0100");
        xml.SetValue("schoolrecord", "00");
        xml.SetValue("fillTime", "2010-01-02");
        for (const auto& [key, value] : values)
            xml.SetValue(key, value);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        EXPECT_TRUE(xml.SaveToFile(path)) << xml.ErrorText().toStdString();
        return path;
    }

    QTemporaryDir sources;
};

TEST_F(SaveLoadTest, FullRoundTrip)
{
    fillForm();
    attachThree();
    const QString chosen = app(QStringLiteral("张三(环保所).xml"));
    save(chosen);

    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const Dialogs::FileRequest& request = dialogs.saveRequests[0];
    EXPECT_EQ(request.fileName, QStringLiteral("张三(环保所).xml")); // trimmed texts
    EXPECT_EQ(request.directory, TfrmQuelt::ApplicationFolder());
    EXPECT_EQ(request.filter, QStringLiteral("XML文件 (*.xml)"));

    const QString saveFolder = app(QStringLiteral("张三(环保所)"));
    const QString file = saveFolder + QStringLiteral("/张三(环保所).xml");
    EXPECT_EQ(onlyMessage().text, kSaved + file);
    EXPECT_EQ(onlyMessage().caption, QStringLiteral("提示"));
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Information);
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(file) + "\r\n");

    // The copies, byte for byte.
    EXPECT_EQ(readBytes(saveFolder + "/a.doc"), QByteArray("first\0file", 10));
    EXPECT_EQ(readBytes(saveFolder + "/b.pdf"), QByteArray("%PDF second"));
    EXPECT_EQ(readBytes(saveFolder + QStringLiteral("/附件 三.txt")),
              QStringLiteral("第三").toUtf8());

    // The file, read by key.
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(file)) << saved.ErrorText().toStdString();
    const std::pair<const char*, QString> stored[] = {
        {"kySort1", "02"},
        {"kySort2", "0203"},
        {"Place", "1380"},
        {"itemLevel", "2"},
        {"schoolrecord", "05"},
        {"fillTime", "2009-03-05"},
        {"itemInvContent", QStringLiteral("第一行\r\n  第二行 ")},
        {"referFruit", QStringLiteral("报告\r\n\r\n软件")},
        {"attach", QStringLiteral("a.doc;b.pdf;附件 三.txt")},
        {"kyName", QStringLiteral("水处理 研究 ")},
        {"kyPrincipal", QStringLiteral(" 张三 ")},
        {"devotion", "12.5"},
        {"applyOutlay", "12.345"},
        {"selffina", ".5"},
        {"cellphone", "13900000000"},
    };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(saved.GetValue(key), value) << key;
    const std::pair<const char*, TFlatEdit*> keyed[] = {
        {"declareDept", form->edtSbdw},  {"lawMan", form->edtFdbr},
        {"lawManTel", form->edtFddbrdh}, {"unitAdd", form->edtDwdz},
        {"unitPost", form->edtDwdzyb},   {"chargeDept", form->edtZgbm},
        {"priMantitle", form->edtZC},    {"priHeadship", form->edtZw},
        {"priPhone", form->edtDh},       {"priEmail", form->edtEmail},
    };
    for (const auto& [key, edit] : keyed)
        EXPECT_EQ(saved.GetValue(key), edit->text()) << key;

    // Back into a new window.
    const auto before = texts();
    reopen();
    load(0);
    EXPECT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Information);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(texts()[i].first->text(), before[i].second)
            << texts()[i].first->objectName().toStdString();
    EXPECT_EQ(form->meXmyjnr->Text(), QStringLiteral("第一行\r\n  第二行 "));
    EXPECT_EQ(form->meTjcg->Text(), QStringLiteral("报告\r\n\r\n软件"));
    EXPECT_EQ(form->cbKtlb1->ItemIndex(), 1);
    EXPECT_EQ(form->cbktlb2->count(), 4); // the list of category 02
    EXPECT_EQ(form->cbktlb2->ItemIndex(), 3);
    EXPECT_EQ(form->CityName->currentText(), QStringLiteral("连云港"));
    EXPECT_EQ(form->cbItemLevel->ItemIndex(), 2);
    EXPECT_EQ(form->schoolrecordcomb->ItemIndex(), 5);
    EXPECT_EQ(form->dtpTbrq->Date(), QDate(2009, 3, 5));
    EXPECT_EQ(QApplication::focusWidget(), form->cbKtlb1);

    EXPECT_EQ(form->edtAttach->text(), "a.doc");
    ASSERT_NE(row<TFlatEdit>("edtAttach", 1), nullptr);
    ASSERT_NE(row<TFlatEdit>("edtAttach", 2), nullptr);
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 1)->text(), "b.pdf");
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 2)->text(), QStringLiteral("附件 三.txt"));
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 3), nullptr);
    EXPECT_EQ(form->AttachRows().Paths(),
              (QStringList{saveFolder + "/a.doc", saveFolder + "/b.pdf",
                           saveFolder + QStringLiteral("/附件 三.txt")}));
}

// What a save writes, byte for byte: every field in its record, in the template's
// layout. A field that moves to another key, or a value written differently, shows here.
TEST_F(SaveLoadTest, SavedFileMatchesTheReferenceByteForByte)
{
    const QString reference = QStringLiteral(QUELT_TEST_DATA "/mainform/saved-application.xml");
    fillForm();
    attachThree();
    save(app("plan.xml"));
    ASSERT_EQ(onlyMessage().text, kSaved + app("plan/plan.xml"));
    EXPECT_EQ(readBytes(app("plan/plan.xml")), readBytes(reference));

    // Loaded into a new window and saved again, nothing changes either.
    reopen();
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    save(app("again.xml"));
    ASSERT_EQ(onlyMessage().text, kSaved + app("again/again.xml"));
    EXPECT_EQ(readBytes(app("again/again.xml")), readBytes(reference));
}

TEST_F(SaveLoadTest, SavingLoadedApplicationInPlaceKeepsAttachments)
{
    fillForm();
    attachThree();
    const QString chosen = app("plan.xml");
    save(chosen);
    reopen();
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);

    // The attachments now come from the folder they are saved to: nothing may be
    // truncated by copying a file onto itself.
    save(chosen);
    const QString file = app("plan/plan.xml");
    EXPECT_EQ(onlyMessage().text, kSaved + file);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Information);
    EXPECT_EQ(readBytes(app("plan/a.doc")), QByteArray("first\0file", 10));
    EXPECT_EQ(readBytes(app("plan/b.pdf")), QByteArray("%PDF second"));
    EXPECT_EQ(readBytes(app(QStringLiteral("plan/附件 三.txt"))), QStringLiteral("第三").toUtf8());
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(file) + "\r\n");
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    EXPECT_EQ(saved.GetValue("attach"), QStringLiteral("a.doc;b.pdf;附件 三.txt"));
}

TEST_F(SaveLoadTest, SavingTwiceOverwritesAndListsOnce)
{
    fillForm();
    attachThree();
    save(app("plan.xml"));
    // A changed attachment and field go over the first save.
    ASSERT_TRUE(writeBytes(source("b.pdf"), "changed"));
    form->edtKtmc->setText("renamed");
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("plan/plan.xml"));
    EXPECT_EQ(readBytes(app("plan/b.pdf")), QByteArray("changed"));
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(app("plan/plan.xml")) + "\r\n");
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("plan/plan.xml")));
    EXPECT_EQ(saved.GetValue("kyName"), "renamed");
    EXPECT_EQ(QDir(app("plan")).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

struct NameCase
{
    const char* name;
    const char* chosen;
    const char* folder; // relative to the chosen folder; "" = the chosen folder itself
    const char* file;
};

class SaveNamesTest : public SaveLoadTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(SaveNamesTest, FolderAndFileFromChosenName)
{
    fillForm();
    ASSERT_TRUE(writeBytes(source("a.doc"), "A"));
    dialogs.openFiles = {source("a.doc")};
    QTest::mouseClick(form->btnLl, Qt::LeftButton);

    ASSERT_TRUE(QDir(folder.path()).mkdir("d"));
    save(app(QStringLiteral("d/") + GetParam().chosen));
    const QString saveFolder = app(QStringLiteral("d/") + GetParam().folder);
    const QString file = QDir(saveFolder).filePath(GetParam().file);
    EXPECT_EQ(onlyMessage().text, kSaved + QDir::cleanPath(file));
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_EQ(readBytes(QDir(saveFolder).filePath("a.doc")), QByteArray("A"));
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(QDir::cleanPath(file)) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, SaveNamesTest,
                         ::testing::Values(NameCase{"TwoDots", "a.b.xml", "a", "a.b.xml"},
                                           NameCase{"NoDot", "abc", "abc", "abc.xml"}),
                         ParamName);

// Nothing before the first ".": the chosen folder itself would be the save folder, and the
// attachments would replace what lies there (the template and the list, in the program's
// folder).
TEST_F(SaveLoadTest, NameWithEmptyStemIsRefused)
{
    fillForm();
    ASSERT_TRUE(writeBytes(source("Quelt.xml"), "an attachment named like the template"));
    dialogs.openFiles = {source("Quelt.xml")};
    QTest::mouseClick(form->btnLl, Qt::LeftButton);
    ASSERT_TRUE(writeBytes(listFile(), "/d/one.xml\r\n"));
    const QByteArray templateBytes = readBytes(app("Quelt.xml"));
    for (const char* name : {".x", "..xml", "."}) {
        SCOPED_TRACE(name);
        save(app(name));
        EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("未保存任何文件")));
        EXPECT_TRUE(onlyMessage().text.contains(QString::fromLatin1(name)));
    }
    EXPECT_EQ(readBytes(app("Quelt.xml")), templateBytes);
    EXPECT_EQ(readBytes(listFile()), QByteArray("/d/one.xml\r\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"Quelt.xml", "SavePath.txt"}));
}

TEST_F(SaveLoadTest, IncompleteFormAsksNothing)
{
    fillForm();
    form->CityName->SetItemIndex(-1);
    QTest::mouseClick(form->tbnSave, Qt::LeftButton);
    EXPECT_EQ(onlyMessage().text, QStringLiteral("地区不能为空！"));
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_FALSE(QFileInfo::exists(listFile()));
}

TEST_F(SaveLoadTest, NoCategoryIsRefusedBeforeDialog)
{
    for (TdxDNComboBox* list : {form->cbKtlb1, form->cbktlb2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        fillForm();
        list->SetItemIndex(-1);
        form->edtKtmc->setFocus();
        dialogs.messages.clear();
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        EXPECT_EQ(onlyMessage().text, QStringLiteral("课题类别不能为空！"));
        EXPECT_EQ(onlyMessage().caption, QStringLiteral("提示"));
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_TRUE(dialogs.saveRequests.empty());
    }
}

TEST_F(SaveLoadTest, CancelWritesNothing)
{
    fillForm();
    attachThree();
    save(QString());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Quelt.xml"});
}

// A line break would split the path's line in the saved-file list.
TEST_F(SaveLoadTest, NameWithLineBreakIsRefused)
{
    fillForm();
    for (const char* name : {"plan\nb.xml", "plan\r.xml"}) {
        save(app(name));
        EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning) << name;
        EXPECT_EQ(onlyMessage().text, QStringLiteral("文件名不能包含换行符！"));
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Quelt.xml"});
}

TEST_F(SaveLoadTest, UnwritableFolderReportsAndLeavesListAlone)
{
    fillForm();
    attachThree();
    // A file where the chosen folder, or the save folder, should be.
    ASSERT_TRUE(writeBytes(app("plain"), "a file where a folder should be"));
    for (const char* chosen : {"plain/plan.xml", "plain.xml"}) {
        SCOPED_TRACE(chosen);
        save(app(chosen));
        EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(onlyMessage().text.contains(app("plain"))) << onlyMessage().text.toStdString();
        EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("未保存任何文件")));
    }
    EXPECT_FALSE(QFileInfo::exists(listFile()));
    EXPECT_EQ(readBytes(app("plain")), QByteArray("a file where a folder should be"));
}

TEST_F(SaveLoadTest, ListedPathIsNotAddedAgain)
{
    fillForm();
    const QString file = app("plan/plan.xml");
    const QByteArray others = QByteArray("/elsewhere/x.xml\r\n  ") + QFile::encodeName(file) +
                              " \r\n" + QFile::encodeName(app("PLAN/PLAN.XML")) + "\n";
    ASSERT_TRUE(writeBytes(listFile(), others));
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + file);
    // Rewritten whole with CR LF endings, and no line added.
    EXPECT_EQ(readBytes(listFile()), QByteArray("/elsewhere/x.xml\r\n  ") +
                                         QFile::encodeName(file) + " \r\n" +
                                         QFile::encodeName(app("PLAN/PLAN.XML")) + "\r\n");
}

TEST_F(SaveLoadTest, UnreadableListIsReportedAfterSaving)
{
    fillForm();
    ASSERT_TRUE(QDir(folder.path()).mkdir("SavePath.txt"));
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    // What was saved and what was not, each named.
    EXPECT_TRUE(onlyMessage().text.startsWith(QStringLiteral("课题申报信息已保存到文件 ：\n  ") +
                                              app("plan/plan.xml")))
        << onlyMessage().text.toStdString();
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("保存列表未能更新")));
    EXPECT_TRUE(onlyMessage().text.contains(listFile())) << onlyMessage().text.toStdString();
    EXPECT_TRUE(QFileInfo(app("plan/plan.xml")).isFile());
    EXPECT_TRUE(QFileInfo(listFile()).isDir());
}

TEST_F(SaveLoadTest, FailedCopyIsNamedAndSaveGoesOn)
{
    fillForm();
    attachThree();
    ASSERT_TRUE(QFile::remove(source("b.pdf")));
    save(app("plan.xml"));
    const QString file = app("plan/plan.xml");
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("第 2 行“b.pdf”：无法读取文件“") +
                                            source("b.pdf")))
        << onlyMessage().text.toStdString();
    EXPECT_FALSE(onlyMessage().text.contains(source("a.doc")));
    EXPECT_TRUE(onlyMessage().text.contains(file));
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(file) + "\r\n");
    EXPECT_EQ(readBytes(app("plan/a.doc")), QByteArray("first\0file", 10));
    EXPECT_FALSE(QFileInfo::exists(app("plan/b.pdf")));
}

TEST_F(SaveLoadTest, NoRecordsIsRefused)
{
    // A window started without its template has nothing to save into; start-up said so.
    ASSERT_TRUE(QFile::remove(app("Quelt.xml")));
    dialogs.messages.clear();
    reopen();
    EXPECT_TRUE(onlyMessage().text.contains(app("Quelt.xml"))) << onlyMessage().text.toStdString();
    dialogs.messages.clear();
    fillForm();
    QTest::mouseClick(form->tbnSave, Qt::LeftButton);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(onlyMessage().text.contains("Quelt.xml"));
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_FALSE(QFileInfo::exists(listFile()));
}

// With no list yet (nothing saved on this computer) the chooser still opens, empty, so a
// received application can be opened; cancelling it changes nothing.
TEST_F(SaveLoadTest, MissingOrEmptyListOpensTheEmptyChooser)
{
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        if (!missing) {
            ASSERT_TRUE(writeBytes(listFile(), ""));
        }
        qsizetype rows = -1;
        answerChooser([&rows](const QStringList& shown) {
            rows = shown.size();
            return -1;
        });
        dialogs.messages.clear();
        QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
        EXPECT_EQ(rows, 0);
        EXPECT_TRUE(dialogs.dialogs.empty()) << "the chooser was not shown";
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(QFileInfo::exists(listFile()), !missing);
    }
}

// A list that is there but cannot be read is said before any chooser.
TEST_F(SaveLoadTest, UnreadableListIsReported)
{
    ASSERT_TRUE(QDir().mkpath(listFile())); // a folder where the list should be
    QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(onlyMessage().caption, QStringLiteral("提示"));
    EXPECT_TRUE(onlyMessage().text.contains(listFile())) << onlyMessage().text.toStdString();
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("未加载任何文件")));
}

TEST_F(SaveLoadTest, CancelledChooserChangesNothing)
{
    writeApplication(app("one/one.xml"), {{"kyName", "stored"}});
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n"));
    form->edtKtmc->setText("typed");
    load(-1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->edtKtmc->text(), "typed");
}

TEST_F(SaveLoadTest, DeletedFileLeavesTheList)
{
    writeApplication(app("one/one.xml"), {});
    writeApplication(app("two/two.xml"), {});
    writeApplication(app("three/three.xml"), {});
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n" +
                                           QFile::encodeName(app("two/two.xml")) + "\n" +
                                           QFile::encodeName(app("three/three.xml"))));
    ASSERT_TRUE(QFile::remove(app("two/two.xml")));
    form->edtKtmc->setText("typed");
    load(1);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(onlyMessage().text,
              QStringLiteral("未能加载文件 ：\n  %1\n（文件或文件夹不存在）\n表单未作改动。"
                             "该文件已从保存列表中删除。")
                  .arg(app("two/two.xml")));
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(app("one/one.xml")) + "\r\n" +
                                         QFile::encodeName(app("three/three.xml")) + "\r\n");
    EXPECT_EQ(form->edtKtmc->text(), "typed");

    // The failed load left the document as it was: the form saves whole.
    fillForm();
    save(app("after.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("after/after.xml"));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("after/after.xml")));
    EXPECT_EQ(saved.GetValue("kyName"), form->edtKtmc->text());
    EXPECT_EQ(saved.GetValue("kyPrincipal"), form->edtKtfzr->text());
}

// A broken file fails to load: the document keeps what it held, so the form still saves.
TEST_F(SaveLoadTest, BrokenFileFailsWithoutTouchingTheDocument)
{
    writeApplication(app("one/one.xml"), {{"kyName", "stored"}});
    ASSERT_TRUE(QDir(folder.path()).mkpath("broken"));
    ASSERT_TRUE(
        writeBytes(app("broken/broken.xml"), "<?xml version=\"1.0\"?><A><F k=\"kyName\"><c/>"));
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n" +
                                           QFile::encodeName(app("broken/broken.xml")) + "\r\n"));
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    load(1);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(onlyMessage().text.startsWith(QStringLiteral("未能加载文件 ：\n  ") +
                                              app("broken/broken.xml")))
        << onlyMessage().text.toStdString();
    EXPECT_EQ(form->edtKtmc->text(), "stored");
    EXPECT_EQ(form->Document()->GetValue("kyName"), "stored");

    fillForm();
    save(app("one.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("one/one.xml"));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("one/one.xml")));
    EXPECT_EQ(saved.GetValue("kyName"), form->edtKtmc->text());
}

// The failed file's own line goes, exactly: where letter case counts, a line that differs
// only in case names another application.
TEST_F(SaveLoadTest, FailedLoadRemovesOnlyItsExactLine)
{
    writeApplication(app("ONE/one.xml"), {});
    writeApplication(app("one/one.xml"), {});
    ASSERT_TRUE(QFile::remove(app("one/one.xml")));
    const QByteArray undecodable = QFile::encodeName(app("x")) + "/\xd5\xc5\xff.xml";
    const QByteArray lines[] = {QFile::encodeName(app("ONE/one.xml")), undecodable,
                                QFile::encodeName(app("one/one.xml")), "  " + undecodable};
    ASSERT_TRUE(
        writeBytes(listFile(), lines[0] + "\r\n" + lines[1] + "\n" + lines[2] + "\r\n" + lines[3]));
    load(2);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("已从保存列表中删除")));
    EXPECT_EQ(readBytes(listFile()), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[3] + "\r\n");

    // A line that is not valid in the file system's encoding cannot be opened; it goes,
    // and only it: the other one that decodes to the same text stays byte for byte.
    load(1);
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("已从保存列表中删除")));
    EXPECT_EQ(readBytes(listFile()), lines[0] + "\r\n" + lines[3] + "\r\n");
}

// Blanks around a listed path (the list edited by hand) are not part of the path.
TEST_F(SaveLoadTest, ListedPathWithBlanksLoadsTrimmed)
{
    writeApplication(app("one/one.xml"), {{"kyName", "stored"}, {"attach", "a.doc;b.doc"}});
    ASSERT_TRUE(writeBytes(app("one/a.doc"), "A"));
    ASSERT_TRUE(writeBytes(app("one/b.doc"), "B"));
    const QByteArray line = " \t" + QFile::encodeName(app("one/one.xml")) + "  ";
    ASSERT_TRUE(writeBytes(listFile(), line + "\r\n"));
    load(0);
    EXPECT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(form->edtKtmc->text(), "stored");
    EXPECT_EQ(form->AttachRows().Paths(), (QStringList{app("one/a.doc"), app("one/b.doc")}));
    EXPECT_EQ(readBytes(listFile()), line + "\r\n");
}

// Save rewrites the list: the lines it does not add go back byte for byte.
TEST_F(SaveLoadTest, SaveKeepsUndecodableListLinesByteForByte)
{
    fillForm();
    const QByteArray others = "/\xd5\xc5\xc8\xfd/\xd5\xc5.xml\r\n\xff\xfe\r\n";
    ASSERT_TRUE(writeBytes(listFile(), others));
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("plan/plan.xml"));
    EXPECT_EQ(readBytes(listFile()), others + QFile::encodeName(app("plan/plan.xml")) + "\r\n");
}

// Bounds no real application reaches keep the window's memory and layout sane; a file or a
// value beyond them is refused before any field is filled, and its line stays listed.
TEST_F(SaveLoadTest, FilesAndValuesBeyondTheBoundsAreRefused)
{
    QString atLimit;
    for (int i = 0; atLimit.size() < (1 << 20); ++i)
        atLimit += QString(98, QChar(u'a' + i % 26)) + QStringLiteral("\r\n");
    atLimit.truncate((1 << 20) - 2);
    atLimit += QStringLiteral("\r\n");
    writeApplication(app("big/big.xml"), {{"kyName", "stored"}, {"itemInvContent", atLimit}});
    {
        QFile huge(app("big/huge.xml"));
        ASSERT_TRUE(QFile::copy(app("big/big.xml"), huge.fileName()));
        ASSERT_TRUE(huge.resize((qint64(64) << 20) + 1));
    }
    writeApplication(app("big/long.xml"),
                     {{"kyName", "stored"}, {"referFruit", atLimit + QStringLiteral("x")}});
    writeApplication(app("big/wide.xml"),
                     {{"kyName", "stored"}, {"referFruit", QString((1 << 19) + 1, u'字')}});
    const QByteArray lines = QFile::encodeName(app("big/huge.xml")) + "\r\n" +
                             QFile::encodeName(app("big/long.xml")) + "\r\n" +
                             QFile::encodeName(app("big/wide.xml")) + "\r\n" +
                             QFile::encodeName(app("big/big.xml")) + "\r\n";
    ASSERT_TRUE(writeBytes(listFile(), lines));
    form->edtKtmc->setText("typed");
    const struct
    {
        int row;
        const char* limit;
    } refused[] = {{0, "64 MB"}, {1, "1 MB"}, {2, "1 MB"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.row);
        load(r.row);
        EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(onlyMessage().text.contains(QString::fromLatin1(r.limit)))
            << onlyMessage().text.toStdString();
        EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("表单未作改动")));
        EXPECT_EQ(form->edtKtmc->text(), "typed");
        EXPECT_EQ(form->meTjcg->Text(), QString());
    }
    EXPECT_EQ(readBytes(listFile()), lines);

    // Within the bounds nothing is cut.
    load(3);
    EXPECT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(form->edtKtmc->text(), "stored");
    EXPECT_EQ(form->meXmyjnr->Text(), atLimit);
}

// A message quotes at most 300 characters of a path: a line of megabytes in the list must
// not freeze the window while its message box lays it out.
TEST_F(SaveLoadTest, MessagesQuoteLongPathsShortened)
{
    const QString longPath =
        app(QStringLiteral("长") + QString(2 << 20, u'x') + QStringLiteral(".xml"));
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(longPath) + "\r\n"));
    load(0);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_LT(onlyMessage().text.size(), 400) << onlyMessage().text.left(500).toStdString();
    EXPECT_TRUE(onlyMessage().text.contains(QuoteForMessage(longPath)));
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("已从保存列表中删除")));

    // A value that does not read is quoted shortened too.
    writeApplication(app("bad/bad.xml"), {{"kySort1", QString(500000, u'9') + u'x'}});
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("bad/bad.xml")) + "\r\n"));
    load(0);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_LE(onlyMessage().text.size(), 300);
    EXPECT_TRUE(onlyMessage().text.endsWith(QStringLiteral("9x' 不是有效的整数值")))
        << onlyMessage().text.toStdString();
}

TEST_F(SaveLoadTest, CodeThatDoesNotDecodeEndsLoad)
{
    writeApplication(app("bad/bad.xml"), {{"kySort1", "x1"}, {"kyName", "stored"}});
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("bad/bad.xml")) + "\r\n"));
    form->edtKtmc->setText("typed");
    load(0);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(onlyMessage().text, QStringLiteral("'x1' 不是有效的整数值"));
    // The keys after it are not reached; the file stays listed.
    EXPECT_EQ(form->edtKtmc->text(), "typed");
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(app("bad/bad.xml")) + "\r\n");
}

TEST_F(SaveLoadTest, EmptyAttachValueAddsNoRow)
{
    writeApplication(app("one/one.xml"), {{"attach", ""}});
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n"));
    form->edtAttach->setText("old");
    load(0);
    EXPECT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(form->edtAttach->text(), "");
    EXPECT_EQ(form->AttachRows().NextRow(), 1);
    EXPECT_EQ(form->AttachRows().Paths(), QStringList{""});
}

TEST_F(SaveLoadTest, UnsafeNamesAreShownButNeverCopied)
{
    // Files outside the loaded application's folder that a crafted value points at.
    ASSERT_TRUE(writeBytes(app("secret.txt"), "secret"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("crafted/sub"));
    ASSERT_TRUE(writeBytes(app("crafted/sub/x.txt"), "sub"));
    ASSERT_TRUE(writeBytes(app("crafted/a.doc"), "A"));
    writeApplication(
        app("crafted/crafted.xml"),
        {{"attach", QStringLiteral("a.doc;../secret.txt;sub/x.txt;..;") + app("secret.txt")}});
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("crafted/crafted.xml")) + "\r\n"));
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 1)->text(), "../secret.txt");
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 2)->text(), "sub/x.txt");
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 3)->text(), "..");
    EXPECT_EQ(form->AttachRows().Paths(), (QStringList{app("crafted/a.doc"), "", "", "", ""}));

    fillForm();
    save(app("out.xml"));
    // Saved, and every row whose name brought no file is named.
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    const QString text = onlyMessage().text;
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("课题申报信息已保存到文件 ：\n  ") + app("out/out.xml")))
        << text.toStdString();
    for (const QString& row :
         {QStringLiteral("第 2 行“../secret.txt”"), QStringLiteral("第 3 行“sub/x.txt”"),
          QStringLiteral("第 4 行“..”"), QStringLiteral("第 5 行“") + app("secret.txt") + u'”'})
        EXPECT_TRUE(text.contains(row)) << row.toStdString() << " in " << text.toStdString();
    EXPECT_EQ(
        QDir(app("out"))
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"a.doc", "out.xml"}));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("out/out.xml")));
    EXPECT_EQ(saved.GetValue("attach"), "a.doc");
}

// A load makes the rows exactly the loaded application's: none of the application on
// screen before it stays, to be printed or saved with the loaded one.
TEST_F(SaveLoadTest, LoadReplacesTheRowsOfTheApplicationBefore)
{
    ASSERT_TRUE(writeBytes(source("old.doc"), "old"));
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    dialogs.openFiles = {source("old.doc")};
    QTest::mouseClick(row<TdxButton>("btnLl", 2), Qt::LeftButton);
    ASSERT_EQ(form->AttachRows().Paths(), (QStringList{"", "", source("old.doc")}));

    writeApplication(app("one/one.xml"), {{"attach", "a.doc;b.doc"}});
    ASSERT_TRUE(writeBytes(app("one/a.doc"), "A"));
    ASSERT_TRUE(writeBytes(app("one/b.doc"), "B"));
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n"));
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(form->AttachRows().Texts(), (QStringList{"a.doc", "b.doc"}));
    EXPECT_EQ(form->AttachRows().Paths(), (QStringList{app("one/a.doc"), app("one/b.doc")}));
    EXPECT_EQ(form->findChildren<TFlatEdit*>(QRegularExpression("^edtAttach")).size(), 2);
    EXPECT_FALSE(form->FormChanged());

    fillForm();
    save(app("two.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("two/two.xml"));
    EXPECT_EQ(readBytes(app("two/a.doc")), QByteArray("A"));
    EXPECT_EQ(readBytes(app("two/b.doc")), QByteArray("B"));
    EXPECT_FALSE(QFileInfo::exists(app("two/old.doc")));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("two/two.xml")));
    EXPECT_EQ(saved.GetValue("attach"), "a.doc;b.doc");
}

// Clear leaves one empty row: a new application saved after it must not take the last
// one's files along.
TEST_F(SaveLoadTest, RowsEmptiedByClearTakeNoFileAlong)
{
    fillForm();
    attachThree();
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    QTest::mouseClick(form->btnCut, Qt::LeftButton);
    ASSERT_EQ(form->edtAttach->text(), QString());
    fillForm();
    save(app("next.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("next/next.xml"));
    EXPECT_EQ(QDir(app("next")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"next.xml"});
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("next/next.xml")));
    EXPECT_EQ(saved.GetValue("attach"), "");

    // A row given a name again takes part again.
    form->edtAttach->setText(QStringLiteral("附件 三.txt"));
    save(app("again.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("again/again.xml"));
    ASSERT_TRUE(saved.LoadFromFile(app("again/again.xml")));
    EXPECT_EQ(saved.GetValue("attach"), QStringLiteral("附件 三.txt"));
}

// Two files of one name would be one copy in the save folder: the second would replace
// the first, or the application file itself. Letter case is ignored, as the receiving
// office's file systems do.
TEST_F(SaveLoadTest, AttachmentsSharingANameAreRefused)
{
    ASSERT_TRUE(QDir(sources.path()).mkpath("x"));
    ASSERT_TRUE(writeBytes(source("a.doc"), "first"));
    ASSERT_TRUE(writeBytes(source("x/A.DOC"), "second"));
    ASSERT_TRUE(writeBytes(source("x/Plan.XML"), "not the application"));
    const struct
    {
        const char* name;
        QStringList files;
        QStringList named; // what the message must name
    } cases[] = {
        {"TwoFolders", {source("a.doc"), source("x/A.DOC")}, {source("a.doc"), source("x/A.DOC")}},
        {"LikeTheApplicationFile",
         {source("a.doc"), source("x/Plan.XML")},
         {source("x/Plan.XML"), QStringLiteral("课题申报文件“plan.xml”")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        fillForm();
        dialogs.openFiles = {c.files[0], c.files[1]};
        QTest::mouseClick(form->btnLl, Qt::LeftButton);
        QTest::mouseClick(form->dxButton1, Qt::LeftButton);
        QTest::mouseClick(row<TdxButton>("btnLl", 1), Qt::LeftButton);
        save(app("plan.xml"));
        EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
        for (const QString& named : c.named)
            EXPECT_TRUE(onlyMessage().text.contains(named))
                << named.toStdString() << " in " << onlyMessage().text.toStdString();
        EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("未保存任何文件")));
        EXPECT_FALSE(QFileInfo::exists(app("plan")));
        EXPECT_FALSE(QFileInfo::exists(listFile()));
    }
}

// A save replaces without a question only its own files: the application file and the
// copies that the application file already in the folder names. Anything else there that an
// attachment would overwrite is replaced only when the user says so.
TEST_F(SaveLoadTest, ForeignFilesInTheSaveFolderAreReplacedOnlyWhenAsked)
{
    ASSERT_TRUE(writeBytes(source("a.doc"), "new A"));
    ASSERT_TRUE(writeBytes(source("b.doc"), "new B"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("plan"));
    writeApplication(app("plan/plan.xml"), {{"attach", "a.doc"}});
    const QByteArray oldApplication = readBytes(app("plan/plan.xml"));
    ASSERT_TRUE(writeBytes(app("plan/a.doc"), "old A"));
    ASSERT_TRUE(writeBytes(app("plan/b.doc"), "someone else's"));
    fillForm();
    dialogs.openFiles = {source("a.doc"), source("b.doc")};
    QTest::mouseClick(form->btnLl, Qt::LeftButton);
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    QTest::mouseClick(row<TdxButton>("btnLl", 1), Qt::LeftButton);

    // The application file there is asked about first, then the files.
    dialogs.answers = {Dialogs::Answer::Replace, Dialogs::Answer::Cancel};
    save(app("plan.xml"));
    ASSERT_EQ(dialogs.messages.size(), 2u) << messageTexts().join(u" | ").toStdString();
    const Dialogs::Message& asked = dialogs.messages.back();
    EXPECT_EQ(asked.buttons, Dialogs::Buttons::ReplaceCancel);
    EXPECT_EQ(asked.text,
              QStringLiteral("保存文件夹中已有以下文件，保存会用本课题申报的附件将其替换：\n  ") +
                  app("plan/b.doc") + QStringLiteral("\n是否替换？"));
    EXPECT_EQ(readBytes(app("plan/plan.xml")), oldApplication);
    EXPECT_EQ(readBytes(app("plan/a.doc")), QByteArray("old A"));
    EXPECT_EQ(readBytes(app("plan/b.doc")), QByteArray("someone else's"));
    EXPECT_FALSE(QFileInfo::exists(listFile()));

    // Without the foreign file in the way, its own copy is replaced.
    ASSERT_TRUE(QFile::remove(app("plan/b.doc")));
    dialogs.answers = {Dialogs::Answer::Replace};
    save(app("plan.xml"));
    ASSERT_EQ(dialogs.messages.size(), 2u) << messageTexts().join(u" | ").toStdString();
    EXPECT_EQ(dialogs.messages.back().text, kSaved + app("plan/plan.xml"));
    EXPECT_EQ(readBytes(app("plan/a.doc")), QByteArray("new A"));
    EXPECT_EQ(readBytes(app("plan/b.doc")), QByteArray("new B"));

    // A folder that holds no application file holds nothing of ours.
    ASSERT_TRUE(QDir(folder.path()).mkpath("bare"));
    ASSERT_TRUE(writeBytes(app("bare/a.doc"), "someone else's"));
    dialogs.answers = {Dialogs::Answer::Cancel};
    save(app("bare.xml"));
    EXPECT_TRUE(onlyMessage().text.contains(app("bare/a.doc"))) << onlyMessage().text.toStdString();
    EXPECT_EQ(readBytes(app("bare/a.doc")), QByteArray("someone else's"));
    EXPECT_FALSE(QFileInfo::exists(app("bare/bare.xml")));
}

// Inside a save folder nothing is written through a symbolic link: not as the application
// file, not as an attachment copy.
TEST_F(SaveLoadTest, LinksInTheSaveFolderAreRefused)
{
    ASSERT_TRUE(writeBytes(app("outside.txt"), "outside"));
    ASSERT_TRUE(writeBytes(source("a.doc"), "A"));
    fillForm();
    dialogs.openFiles = {source("a.doc")};
    QTest::mouseClick(form->btnLl, Qt::LeftButton);
    for (const char* planted : {"plan/plan.xml", "plan/a.doc"}) {
        SCOPED_TRACE(planted);
        QDir(app("plan")).removeRecursively();
        ASSERT_TRUE(QDir(folder.path()).mkpath("plan"));
        ASSERT_TRUE(QFile::link(app("outside.txt"), app(planted)));
        save(app("plan.xml"));
        EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(onlyMessage().text.contains(app(planted))) << onlyMessage().text.toStdString();
        EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("符号链接")));
        EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("未保存任何文件")));
        EXPECT_EQ(readBytes(app("outside.txt")), QByteArray("outside"));
        EXPECT_TRUE(QFileInfo(app(planted)).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(listFile()));
    }
}

// A received folder whose attachment is a link to another file: that file's content must
// not travel with the next save.
TEST_F(SaveLoadTest, LinkedAttachmentInALoadedFolderIsNotReadThrough)
{
    ASSERT_TRUE(writeBytes(app("secret.txt"), "secret"));
    writeApplication(app("recv/recv.xml"), {{"attach", "a.doc;b.doc"}});
    ASSERT_TRUE(QFile::link(app("secret.txt"), app("recv/a.doc")));
    ASSERT_TRUE(QFile::link(app("secret.txt"), app("recv/b.doc")));
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("recv/recv.xml")) + "\r\n"));
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    fillForm();
    save(app("out.xml"));
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    for (const char* link : {"recv/a.doc", "recv/b.doc"})
        EXPECT_TRUE(onlyMessage().text.contains(app(link))) << onlyMessage().text.toStdString();
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("符号链接")));
    EXPECT_EQ(QDir(app("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"out.xml"});
}

// An application file that is itself a link is not read through: its line goes, as for
// any file that no longer loads.
TEST_F(SaveLoadTest, LinkedApplicationFileIsNotLoaded)
{
    writeApplication(app("real/real.xml"), {{"kyName", "stored"}});
    ASSERT_TRUE(QDir(folder.path()).mkpath("recv"));
    ASSERT_TRUE(QFile::link(app("real/real.xml"), app("recv/recv.xml")));
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(app("recv/recv.xml")) + "\r\n"));
    form->edtKtmc->setText("typed");
    load(0);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(onlyMessage().text.contains(app("recv/recv.xml")))
        << onlyMessage().text.toStdString();
    EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("符号链接")));
    EXPECT_EQ(form->edtKtmc->text(), "typed");
    EXPECT_EQ(readBytes(listFile()), QByteArray());
}

// The user's own set-up may go through links: the program's folder, the list and the
// folder chosen for the save are followed as they are.
TEST_F(SaveLoadTest, UsersOwnLinkedSetUpKeepsWorking)
{
    ASSERT_TRUE(QDir(sources.path()).mkpath("real/docs"));
    ASSERT_TRUE(QFile::link(sources.filePath("real/docs"), app("docs")));
    ASSERT_TRUE(QFile::link(sources.filePath("real/list.txt"), listFile()));
    ASSERT_TRUE(writeBytes(sources.filePath("real/list.txt"), "/d/one.xml\r\n"));
    ASSERT_TRUE(writeBytes(sources.filePath("real/attached.doc"), "A"));
    ASSERT_TRUE(QFile::link(sources.filePath("real/attached.doc"), source("link.doc")));
    fillForm();
    dialogs.openFiles = {source("link.doc")};
    QTest::mouseClick(form->btnLl, Qt::LeftButton);
    save(app("docs/plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("docs/plan/plan.xml"));
    EXPECT_EQ(readBytes(sources.filePath("real/docs/plan/link.doc")), QByteArray("A"));
    EXPECT_TRUE(QFileInfo(listFile()).isSymLink());
    EXPECT_EQ(readBytes(sources.filePath("real/list.txt")),
              "/d/one.xml\r\n" + QFile::encodeName(app("docs/plan/plan.xml")) + "\r\n");
}

TEST_F(SaveLoadTest, TypedFirstRowStartsValue)
{
    fillForm();
    attachThree();
    form->edtAttach->setText(QStringLiteral("说明"));
    save(app("plan.xml"));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("plan/plan.xml")));
    EXPECT_EQ(saved.GetValue("attach"), QStringLiteral("说明;b.pdf;附件 三.txt"));
    // The first row's file is still copied.
    EXPECT_EQ(readBytes(app("plan/a.doc")), QByteArray("first\0file", 10));

    // Typed text alone in the first row is no file that went missing: saved again after
    // a reload, it gives no warning.
    reopen();
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(form->edtAttach->text(), QStringLiteral("说明"));
    EXPECT_EQ(form->AttachRows().Paths().value(0), QString());
    save(app("plan.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("plan/plan.xml"));
    ASSERT_TRUE(saved.LoadFromFile(app("plan/plan.xml")));
    EXPECT_EQ(saved.GetValue("attach"), QStringLiteral("说明;b.pdf;附件 三.txt"));

    // An emptied first row still carries the further files, which load back into rows.
    form->edtAttach->setText(QString());
    save(app("bare.xml"));
    ASSERT_TRUE(saved.LoadFromFile(app("bare/bare.xml")));
    EXPECT_EQ(saved.GetValue("attach"), QStringLiteral(";b.pdf;附件 三.txt"));
    EXPECT_EQ(readBytes(app("bare/b.pdf")), QByteArray("%PDF second"));
}

} // namespace
