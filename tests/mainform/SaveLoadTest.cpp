// Saving and loading applications through the real window: the form, its attachments,
// the application file and the saved-file list.
#include "SheetWindow.h"

#include "Buttons.h"
#include "Combos.h"
#include "DateTimePicker.h"
#include "FlatEdit.h"
#include "Memos.h"
#include "Panels.h"
#include "SavePaths.h"
#include "UnitListFile.h"
#include "UnitXML.h"
#include "Views.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

const QString kSaved = QStringLiteral("保存成功，请检查文件 ：\n\r  ");
const QString kLoaded = QStringLiteral("加载文件数据完成");

class SaveLoadTest : public SheetWindow
{
protected:
    void SetUp() override
    {
        SheetWindow::SetUp();
        ASSERT_TRUE(sources.isValid());
        showActive();
    }

    QString app(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QString source(const QString& name) const { return QDir(sources.path()).filePath(name); }
    QString listFile() const { return app(QStringLiteral("SavePath.txt")); }

    // A new window on the same folder, as after a restart.
    void reopen()
    {
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        showActive();
    }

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
        writeBytes(source("a.doc"), QByteArray("first\0file", 10));
        writeBytes(source("b.pdf"), "%PDF second");
        writeBytes(source(QStringLiteral("附件 三.txt")), QStringLiteral("第三").toUtf8());
        dialogs.openFiles = {source("a.doc"), source("b.pdf"),
                             source(QStringLiteral("附件 三.txt"))};
        QTest::mouseClick(form->btnLl, Qt::LeftButton);
        QTest::mouseClick(form->dxButton1, Qt::LeftButton);
        QTest::mouseClick(row<TdxButton>("btnLl", 1), Qt::LeftButton);
        QTest::mouseClick(form->dxButton1, Qt::LeftButton);
        QTest::mouseClick(row<TdxButton>("btnLl", 2), Qt::LeftButton);
        ASSERT_TRUE(dialogs.openFiles.empty());
    }

    template <typename T> T* row(const char* prefix, int n) const
    {
        return form->FlatPanel1->findChild<T*>(QLatin1String(prefix) + QString::number(n),
                                               Qt::FindDirectChildrenOnly);
    }

    // Runs Save with the dialog answering chosen ("" = cancel).
    void save(const QString& chosen)
    {
        dialogs.messages.clear();
        dialogs.saveFiles.push_back(chosen);
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
    }

    // Runs Load, picking the list's row (or cancelling with -1).
    void load(int rowToPick)
    {
        dialogs.messages.clear();
        dialogs.dialogs.push_back([rowToPick](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            if (rowToPick < 0) {
                QTest::mouseClick(chooser.btnCancel, Qt::LeftButton);
                return chooser.result();
            }
            chooser.show();
            QTreeWidgetItem* item = chooser.lvwList->topLevelItem(rowToPick);
            QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {},
                              chooser.lvwList->visualItemRect(item).center());
            QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
            return chooser.result();
        });
        QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
        EXPECT_TRUE(dialogs.dialogs.empty()) << "the chooser was not shown";
        dialogs.dialogs.clear();
    }

    QStringList messageTexts() const { return dialogs.messageTexts(); }
    const Dialogs::Message& onlyMessage() const
    {
        EXPECT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(" | ").toStdString();
        static const Dialogs::Message none;
        return dialogs.messages.empty() ? none : dialogs.messages.back();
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
    EXPECT_EQ(*form->FAttachList, (QStringList{saveFolder + "/a.doc", saveFolder + "/b.pdf",
                                               saveFolder + QStringLiteral("/附件 三.txt")}));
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
    writeBytes(source("b.pdf"), "changed");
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
    writeBytes(source("a.doc"), "A");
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
                                           NameCase{"NoDot", "abc", "abc", "abc.xml"},
                                           NameCase{"LeadingDot", ".x", "", ".x"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    writeBytes(app("plain"), "a file where a folder should be");
    save(app("plain/plan.xml"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.messages[0].text, form->FXML->ErrorText());
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(listFile()));
    EXPECT_EQ(readBytes(app("plain")), QByteArray("a file where a folder should be"));
}

TEST_F(SaveLoadTest, ListedPathIsNotAddedAgain)
{
    fillForm();
    const QString file = app("plan/plan.xml");
    const QByteArray others = QByteArray("/elsewhere/x.xml\r\n  ") + QFile::encodeName(file) +
                              " \r\n" + QFile::encodeName(app("PLAN/PLAN.XML")) + "\n";
    writeBytes(listFile(), others);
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
    EXPECT_TRUE(onlyMessage().text.contains("SavePath.txt")) << onlyMessage().text.toStdString();
    // What was done before the error stays done.
    EXPECT_TRUE(QFileInfo(app("plan/plan.xml")).isFile());
}

TEST_F(SaveLoadTest, FailedCopyIsNamedAndSaveGoesOn)
{
    fillForm();
    attachThree();
    ASSERT_TRUE(QFile::remove(source("b.pdf")));
    save(app("plan.xml"));
    const QString file = app("plan/plan.xml");
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(onlyMessage().text.contains(source("b.pdf"))) << onlyMessage().text.toStdString();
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

TEST_F(SaveLoadTest, MissingListIsReported)
{
    QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(onlyMessage().caption, QStringLiteral("提示"));
    EXPECT_TRUE(onlyMessage().text.contains(listFile())) << onlyMessage().text.toStdString();
}

TEST_F(SaveLoadTest, EmptyListShowsNothingToChoose)
{
    writeBytes(listFile(), "");
    QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
    EXPECT_EQ(onlyMessage().text, QStringLiteral("没有需要选择的文件！"));
}

TEST_F(SaveLoadTest, CancelledChooserChangesNothing)
{
    writeApplication(app("one/one.xml"), {{"kyName", "stored"}});
    writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n");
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
    writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n" +
                               QFile::encodeName(app("two/two.xml")) + "\n" +
                               QFile::encodeName(app("three/three.xml")));
    ASSERT_TRUE(QFile::remove(app("two/two.xml")));
    form->edtKtmc->setText("typed");
    load(1);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(onlyMessage().text, form->FXML->ErrorText());
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(app("one/one.xml")) + "\r\n" +
                                         QFile::encodeName(app("three/three.xml")) + "\r\n");
    EXPECT_EQ(form->edtKtmc->text(), "typed");

    // The failed load left the document as it was: the typed form saves whole.
    fillForm();
    save(app("new.xml"));
    const TSaveTarget target = SaveTargetFor(app("new.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + target.FileName);
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(target.FileName)) << saved.ErrorText().toStdString();
    EXPECT_EQ(saved.Records().Count(), 25);
    EXPECT_EQ(saved.GetValue(QStringLiteral("kyName")), form->edtKtmc->text());
    EXPECT_EQ(saved.GetValue(QStringLiteral("unitPost")), form->edtDwdzyb->text());
}

TEST_F(SaveLoadTest, CodeThatDoesNotDecodeEndsLoad)
{
    writeApplication(app("bad/bad.xml"), {{"kySort1", "x1"}, {"kyName", "stored"}});
    writeBytes(listFile(), QFile::encodeName(app("bad/bad.xml")) + "\r\n");
    form->edtKtmc->setText("typed");
    load(0);
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(onlyMessage().text, QStringLiteral("'x1' is not a valid integer value"));
    // The keys after it are not reached; the file stays listed.
    EXPECT_EQ(form->edtKtmc->text(), "typed");
    EXPECT_EQ(readBytes(listFile()), QFile::encodeName(app("bad/bad.xml")) + "\r\n");
}

TEST_F(SaveLoadTest, EmptyAttachValueAddsNoRow)
{
    writeApplication(app("one/one.xml"), {{"attach", ""}});
    writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n");
    form->edtAttach->setText("old");
    load(0);
    EXPECT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(form->edtAttach->text(), "");
    EXPECT_EQ(form->FAttachRow, 1);
    EXPECT_EQ(*form->FAttachList, QStringList{""});
}

TEST_F(SaveLoadTest, UnsafeNamesAreShownButNeverCopied)
{
    // Files outside the loaded application's folder that a crafted value points at.
    writeBytes(app("secret.txt"), "secret");
    ASSERT_TRUE(QDir(folder.path()).mkpath("crafted/sub"));
    writeBytes(app("crafted/sub/x.txt"), "sub");
    writeBytes(app("crafted/a.doc"), "A");
    writeApplication(
        app("crafted/crafted.xml"),
        {{"attach", QStringLiteral("a.doc;../secret.txt;sub/x.txt;..;") + app("secret.txt")}});
    writeBytes(listFile(), QFile::encodeName(app("crafted/crafted.xml")) + "\r\n");
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 1)->text(), "../secret.txt");
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 2)->text(), "sub/x.txt");
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 3)->text(), "..");
    EXPECT_EQ(*form->FAttachList, (QStringList{app("crafted/a.doc"), "", "", "", ""}));

    fillForm();
    save(app("out.xml"));
    EXPECT_EQ(onlyMessage().text, kSaved + app("out/out.xml"));
    EXPECT_EQ(
        QDir(app("out"))
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"a.doc", "out.xml"}));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app("out/out.xml")));
    EXPECT_EQ(saved.GetValue("attach"), "a.doc");
}

TEST_F(SaveLoadTest, RowsFromBeforeLoadKeepTextButNoFile)
{
    writeBytes(source("old.doc"), "old");
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    dialogs.openFiles = {source("old.doc")};
    QTest::mouseClick(row<TdxButton>("btnLl", 1), Qt::LeftButton);
    ASSERT_EQ(*form->FAttachList, (QStringList{"", source("old.doc")}));

    writeApplication(app("one/one.xml"), {{"attach", "a.doc;b.doc"}});
    writeBytes(app("one/a.doc"), "A");
    writeBytes(app("one/b.doc"), "B");
    writeBytes(listFile(), QFile::encodeName(app("one/one.xml")) + "\r\n");
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    // Row 1 stays as it was; b.doc comes in a new row 2 at position 2.
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 1)->text(), "old.doc");
    EXPECT_EQ(row<TFlatEdit>("edtAttach", 2)->text(), "b.doc");
    EXPECT_EQ(form->FAttachRow, 3);
    EXPECT_EQ(*form->FAttachList, (QStringList{app("one/a.doc"), "", app("one/b.doc")}));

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

    // An emptied first row still carries the further files, which load back into rows.
    form->edtAttach->setText(QString());
    save(app("bare.xml"));
    ASSERT_TRUE(saved.LoadFromFile(app("bare/bare.xml")));
    EXPECT_EQ(saved.GetValue("attach"), QStringLiteral(";b.pdf;附件 三.txt"));
    EXPECT_EQ(readBytes(app("bare/b.pdf")), QByteArray("%PDF second"));
}

} // namespace
