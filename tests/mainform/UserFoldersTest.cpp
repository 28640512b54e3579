// Installed, the window keeps its list in the user's data folder and proposes saves in the
// user's documents; nothing is written beside the executable.
#include "ApplicationFolder.h"
#include "FilledForm.h"
#include "ScriptedDialogs.h"
#include "TempFolder.h"
#include "application/ProgramFiles.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"
#include "listfile/UnitListFile.h"
#include "platform/Buttons.h"
#include "platform/Views.h"

#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Lays out an install inside the temporary folder, an empty bin beside share/quelt with the real
// template, and points the application folder at bin. The window is then built as it would be for
// a new user of that install. The tests read userData and documents to know where its files should
// land.
class InstalledWindow : public TempFolder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"bin"_s));
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"share/quelt"_s));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"),
                                path(u"share/quelt/Quelt.xml"_s)));
        // The optional delays the override until bin exists and keeps it in force for the rest of
        // the test, the window's lifetime included.
        atBin.emplace(OverrideApplicationFolder(path(u"bin"_s)));
        userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/课题申报"_s;
        // Each test starts as a new user.
        QDir(userData).removeRecursively();
        QDir(documents).removeRecursively();
        // Built last, once the override is in force and the earlier list and saves are gone.
        form = std::make_unique<TfrmQuelt>();
    }

    void TearDown() override
    {
        // The window goes first, so it cannot touch the folders while or after they are removed.
        form.reset();
        QDir(userData).removeRecursively();
        QDir(documents).removeRecursively();
    }

    QString userData;
    QString documents;
    ScriptedDialogs dialogs;
    std::optional<ScopedOverride> atBin;
    std::unique_ptr<TfrmQuelt> form;
};

TEST_F(InstalledWindow, SavesAndLoadsInTheUsersOwnFolders)
{
    // The template of the install's data folder gives the limits.
    EXPECT_EQ(form->Document()->Records().Count(), 25);
    EXPECT_EQ(form->edtDwdzyb->MaxLength(), 8);
    EXPECT_FALSE(TfrmQuelt::ProgramFiles().Portable);

    fillRequired(*form, u"张三"_s);
    // The dialog answers with a file directly in the documents folder, but the save puts it one
    // level deeper, in a folder named after the file without its extension.
    const QString saved = documents + u"/张三(张三)/张三(张三).xml"_s;
    dialogs.saveFiles.push_back(documents + u"/张三(张三).xml"_s);
    form->SaveInfo();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    // The proposal is a folder that exists, created for the first save.
    EXPECT_EQ(dialogs.saveRequests[0].directory, documents + u'/');
    EXPECT_TRUE(QFileInfo(documents).isDir());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Information)
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(saved).isFile());

    const QString list = userData + u"/SavePath.txt"_s;
    EXPECT_EQ(TfrmQuelt::SavedListFile(), list);
    // The list holds encoded bytes, not QString text, hence encodeName on the expected path.
    EXPECT_EQ(ReadSavedFileList(list), TSavedLines{QFile::encodeName(saved)});
    EXPECT_EQ(QDir(path(u"bin"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(QDir(path(u"share/quelt"_s)).entryList(QDir::Files), QStringList{u"Quelt.xml"_s});

    // Load offers that list.
    form->edtKtmc->clear();
    dialogs.messages.clear();
    // Plays the user: picks the one row and hands mrOk back as the dialog's result. The cast to a
    // reference throws if another kind of dialog opens.
    dialogs.dialogs.push_back([](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmListFile&>(d);
        EXPECT_EQ(chooser.lvwList->topLevelItemCount(), 1);
        chooser.lvwList->setCurrentItem(chooser.lvwList->topLevelItem(0));
        return int(TfrmListFile::mrOk);
    });
    form->LoadInfo();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{u"加载文件数据完成"_s});
    EXPECT_EQ(form->edtKtmc->text(), u"张三"_s);
}

// The programme office opens a folder it received: not in its list until it loads.
TEST_F(InstalledWindow, ReceivedApplicationOpensThroughOtherFileAndJoinsTheList)
{
    fillRequired(*form, u"李四"_s);
    dialogs.saveFiles.push_back(documents + u"/李四(李四).xml"_s);
    form->SaveInfo();
    // Moving the folder out of documents leaves the path recorded by the save pointing at nothing.
    // The file must now be opened by its new path, which the list lacks.
    ASSERT_TRUE(QDir().rename(documents + u"/李四(李四)"_s, path(u"收到"_s)));
    const QString received = path(u"收到/李四(李四).xml"_s);
    const QString list = TfrmQuelt::SavedListFile();
    const TSavedLines before = ReadSavedFileList(list);

    // Queues the file name and the chooser's script, then loads. The script clicks btnOther and
    // returns the result that click left on the chooser. An empty openFiles afterwards proves that
    // the name was asked for and cannot leak into the next call.
    const auto openThroughOther = [this](const QString& file) {
        dialogs.messages.clear();
        dialogs.openFiles.push_back(file);
        dialogs.dialogs.push_back([](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            chooser.show();
            QTest::mouseClick(chooser.btnOther, Qt::LeftButton);
            return chooser.result();
        });
        form->LoadInfo();
        EXPECT_TRUE(dialogs.openFiles.empty());
    };

    // A file that does not load stays out of the list.
    openThroughOther(path(u"收到/nothing.xml"_s));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(ReadSavedFileList(list), before);

    form->edtKtmc->clear();
    openThroughOther(received);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{u"加载文件数据完成"_s});
    EXPECT_EQ(form->edtKtmc->text(), u"李四"_s);
    EXPECT_FALSE(form->FormChanged());
    EXPECT_EQ(ReadSavedFileList(list), before + TSavedLines{QFile::encodeName(received)});

    // Once listed, it is not added again.
    openThroughOther(received);
    EXPECT_EQ(ReadSavedFileList(list), before + TSavedLines{QFile::encodeName(received)});
}

// The bin folder is looked in first but holds no template, so TemplateFile falls to the second
// place, share/quelt beside bin. Later places are only counted, not compared.
TEST_F(InstalledWindow, TemplatePlacesNameEveryFolderLookedIn)
{
    const QStringList places = TfrmQuelt::TemplatePlaces();
    ASSERT_GE(places.size(), 3);
    EXPECT_EQ(places[0], path(u"bin/Quelt.xml"_s));
    EXPECT_EQ(places[1], path(u"share/quelt/Quelt.xml"_s));
    EXPECT_EQ(TfrmQuelt::TemplateFile(), places[1]);
}

} // namespace
