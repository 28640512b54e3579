// Start-up with and without a template, Clear, Esc and closing the window.
#include "mainform/UnitMain.h"

#include "ApplicationFolder.h"
#include "ScriptedDialogs.h"
#include "document/UnitXML.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The fourteen limited fields and the template's limit for each.
const std::pair<const char*, int> kTemplateLimits[] = {
    {"edtKtmc", 50},  {"edtSbdw", 50},  {"edtFdbr", 50},    {"edtFddbrdh", 50}, {"edtDwdz", 50},
    {"edtDwdzyb", 8}, {"edtKtfzr", 50}, {"edtZgbm", 50},    {"edtZC", 50},      {"edtZw", 50},
    {"edtDh", 50},    {"edtEmail", 50}, {"meXmyjnr", 2000}, {"meTjcg", 2000},
};

// Fixture for a main window on an empty temporary application folder. SetUp does not create the
// window, because the template is read while the window is constructed: a test first calls
// useRealTemplate or writeTemplate, or neither for a missing template, and then open.
class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The override needs the folder's path, so it is made here, after the folder is known to
        // be valid; the optional leaves it empty until then.
        atFolder.emplace(OverrideApplicationFolder(folder.path()));
    }

    // QFile::copy does not overwrite, so a second call in the same test would fail here. A test
    // that opens several windows calls this once, before its loop.
    void useRealTemplate()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"),
                                folder.filePath(u"Quelt.xml"_s)));
    }

    // The test templates declare GB2312, so the text is written as GBK, which encodes the GB2312
    // characters with the same bytes. Opening with WriteOnly truncates the file, so a loop can
    // replace one template with the next, and the file is closed on return, before open reads it.
    void writeTemplate(const QString& xml)
    {
        QFile file(folder.filePath(u"Quelt.xml"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringEncoder("GBK").encode(xml));
    }

    // The new window is built before the assignment destroys the old one. A test that opens
    // windows in a loop therefore resets form at the end of each pass, or two windows would exist
    // at once.
    void open() { form = std::make_unique<TfrmQuelt>(); }

    // Edits and memos are separate classes, each with its own MaxLength, so both casts are tried.
    // An unknown name gives a null control, both casts fail, and the result is a recorded failure
    // and -1, which equals no limit expected in these tests.
    int limitOf(const char* name) const
    {
        QObject* control = form->findChild<QObject*>(QLatin1String(name));
        if (auto* edit = qobject_cast<TCustomFlatEdit*>(control))
            return edit->MaxLength();
        if (auto* memo = qobject_cast<TCustomMemo*>(control))
            return memo->MaxLength();
        ADD_FAILURE() << name << " is not a limited field";
        return -1;
    }

    // Members are destroyed in reverse order: the window goes first, while the folder override,
    // the scripted dialogs and the folder on disk still exist. Keep form last.
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::optional<ScopedOverride> atFolder;
    std::unique_ptr<TfrmQuelt> form;
};

TEST_F(Startup, TemplateGivesTheLimitsAndTheFormStartsEmpty)
{
    useRealTemplate();
    open();
    for (const auto& [name, limit] : kTemplateLimits)
        EXPECT_EQ(limitOf(name), limit) << name;
    // The fields the template does not limit keep their design limits.
    EXPECT_EQ(form->edtZtr->MaxLength(), 8);
    EXPECT_EQ(form->cellphone->MaxLength(), 50);

    // The document holds a record for each key, limited or not: the fourteen limited fields are
    // among these 25.
    EXPECT_EQ(form->Document()->Records().Count(), 25);
    // Row 0 is part of the design, so the first row added gets number 1 and its edit is named
    // edtAttach1.
    EXPECT_EQ(form->AttachRows().NextRow(), 1);
    EXPECT_TRUE(form->AttachRows().Paths().isEmpty());
    for (auto* edit : form->findChildren<TFlatEdit*>())
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_TRUE(form->meXmyjnr->Text().isEmpty());
    EXPECT_EQ(form->cbKtlb1->ItemIndex(), 0);
    // This list does not come from the template: it has the same 12 entries when the template is
    // broken, as a later test checks.
    EXPECT_EQ(form->cbktlb2->ItemCount(), 12);
    EXPECT_EQ(form->cbktlb2->ItemIndex(), 0);
    EXPECT_EQ(form->dtpTbrq->DateTime().date(), QDate::currentDate());
    EXPECT_TRUE(dialogs.messages.empty());
}

// A missing template is said at start-up, naming where it was looked for; the window opens
// all the same, without limits.
TEST_F(Startup, WithoutTemplateStartUpWarnsAndTheWindowOpensWithoutLimits)
{
    open();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const Dialogs::Message& told = dialogs.messages.front();
    EXPECT_EQ(told.caption, u"提示"_s);
    EXPECT_EQ(told.icon, Dialogs::Icon::Warning);
    QStringList places;
    for (const QString& place : TfrmQuelt::TemplatePlaces())
        places << place;
    ASSERT_GE(places.size(), 2); // beside the program, then the data folders
    EXPECT_EQ(told.text,
              u"模板文件未能读入，课题申报信息将无法保存：\n无法读取文件 %1：无法打开"
              u"（文件或文件夹不存在）\n查找过的位置：\n  "_s.arg(TfrmQuelt::TemplateFile()) +
                  places.join(u"\n  "_s));
    // A failed read leaves a document without records, not a null pointer. Null is the state after
    // the window has closed.
    ASSERT_NE(form->Document(), nullptr);
    EXPECT_EQ(form->Document()->Records().Count(), 0);
    for (const auto& [name, limit] : kTemplateLimits)
        EXPECT_EQ(limitOf(name), 0) << name;

    // No limit: a long Chinese name is typed whole.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->edtKtmc->setFocus();
    // 80 characters exceed the 50 that the real template allows for this field, so a limit left in
    // force would cut the text short.
    const QString longName(80, u'题');
    for (const QChar c : longName) {
        // The character has no key code of its own, so each event carries it as text with
        // Key_unknown. Sending key events takes the path of typed input, where a limit would
        // apply.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form->edtKtmc, &press);
    }
    EXPECT_EQ(form->edtKtmc->text(), longName);
}

// A template that fails, at its start or part-way, is told at start-up with the file and
// the place; nothing of it is kept (a half-read document would be saved as a success), and
// Save refuses in words without asking for a name or writing anything.
TEST_F(Startup, BrokenTemplateIsToldAtStartUpAndSaveRefuses)
{
    const struct
    {
        const char* name;
        QString xml;
        QString where; // in the start-up warning
    } cases[] = {
        {"NotWellFormed", u"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<root><r k=\"kyName\">"_s,
         u"不是格式正确的 XML：第 2 行"_s},
        {"RecordLacksItsLimit", uR"(<?xml version="1.0" encoding="GB2312"?>
<Application>
  <Field key="kyName"><Caption>课题名称</Caption><Value/><MaxLength>50</MaxLength></Field>
  <Field key="declareDept"><Caption>申报单位</Caption><Value/><MaxLength>50</MaxLength></Field>
  <Field key="lawMan"><Caption>法定代表人</Caption><Value/></Field>
</Application>
)"_s,
         u"的第 3 个记录元素（“lawMan”）只有 2 个子节点，需要三个"_s},
        {"LimitIsNoNumber", uR"(<?xml version="1.0" encoding="GB2312"?>
<Application>
  <Field key="kyName"><Caption>课题名称</Caption><Value/><MaxLength>50</MaxLength></Field>
  <Field key="lawMan"><Caption>法定代表人</Caption><Value/><MaxLength>五十</MaxLength></Field>
</Application>
)"_s,
         u"的第 2 个记录元素（“lawMan”）的长度限制无效：'五十' 不是有效的整数值"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTemplate(c.xml);
        // The dialogs object outlives each window, so the refusal recorded by the previous case
        // must go before start-up messages are counted.
        dialogs.messages.clear();
        open();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.front().icon, Dialogs::Icon::Warning);
        const QString told = dialogs.messages.front().text;
        EXPECT_TRUE(told.startsWith(u"模板文件未能读入，课题申报信息将无法保存：\n文件 %1"_s.arg(
            TfrmQuelt::TemplateFile())))
            << told.toStdString();
        EXPECT_TRUE(told.contains(c.where)) << told.toStdString();
        // In the second case two good records precede the bad one; a count of 2 here would mean
        // that they were kept.
        EXPECT_EQ(form->Document()->Records().Count(), 0);
        EXPECT_EQ(form->edtKtmc->MaxLength(), 0); // no limit from the half that was read
        EXPECT_EQ(form->cbktlb2->ItemCount(), 12);

        // The other required fields stay empty, yet the single message below is about the
        // template, so that check comes ahead of any complaint about the fields.
        form->edtKtmc->setText(u"太湖治理"_s);
        dialogs.messages.clear();
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.front().icon, Dialogs::Icon::Warning);
        EXPECT_EQ(dialogs.messages.front().text,
                  u"课题申报信息无法保存，未写入任何文件：模板文件 %1 未能读入或不含任何字段记录。"
                  u"请检查模板文件后重新启动程序。"_s.arg(TfrmQuelt::TemplateFile()));
        EXPECT_TRUE(dialogs.saveRequests.empty());
        // AllEntries includes folders, so a save folder created before the refusal would show up
        // here as well as a file.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{u"Quelt.xml"_s});
        // Destroys this window before the next pass writes another template and opens a new one.
        form.reset();
    }
}

// A template that lacks keys of the form loads, and the keys whose values no save would
// keep are named once, at start-up.
TEST_F(Startup, TemplateLackingKeysNamesThemOnceAtStartUp)
{
    // ATTACH is in capitals on purpose: the warning below does not list the attachment key, which
    // shows that the check for lacking keys ignores case.
    writeTemplate(uR"(<?xml version="1.0" encoding="GB2312"?>
<Application>
  <Field key="kyName"><Caption>课题名称</Caption><Value/><MaxLength>50</MaxLength></Field>
  <Field key="ATTACH"><Caption>附件</Caption><Value/><MaxLength/></Field>
</Application>
)"_s);
    open();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages.front().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.messages.front().text,
              u"模板文件 %1 中没有以下字段的记录，保存时这些字段的内容不会写入文件：\n"
              u"kySort1（课题类别）、kySort2（课题子类别）、Place（地区）、itemLevel（项目级别）、"
              u"declareDept（申报单位）、lawMan（法定代表人）、lawManTel（法定代表人电话）、"
              u"unitAdd（单位地址）、unitPost（邮编）、kyPrincipal（课题负责人）、"
              u"chargeDept（主管部门）、priMantitle（职称）、priHeadship（职务）、"
              u"devotion（总投入）、applyOutlay（申请经费）、priPhone（电话）、"
              u"priEmail（电子邮箱）、fillTime（填报日期）、itemInvContent（项目研究内容）、"
              u"referFruit（提交成果）、selffina（自筹经费）、cellphone（手机）、"
              u"schoolrecord（学历）"_s.arg(TfrmQuelt::TemplateFile()));
    // These two records and the 23 keys named in the warning add up to the 25 records of the real
    // template.
    EXPECT_EQ(form->Document()->Records().Count(), 2);
    EXPECT_EQ(form->edtKtmc->MaxLength(), 50);
}

// Keys match whatever the case of A-Z; the first of two equal keys counts; an empty
// limit child means no limit, even where the design had one.
TEST_F(Startup, TemplateKeysAndLimitsAsTheDocumentReadsThem)
{
    // Traced through: KYNAME comes first, so the topic gets 7 and the later 30 is ignored; the
    // empty child of unitPost gives 0, where the real template gives 8; +12 is read as 12. Many
    // keys are lacking, so start-up also warns, which this test does not look at.
    writeTemplate(uR"(<?xml version="1.0" encoding="GB2312"?>
<Application>
  <Field key="KYNAME"><Caption>课题名称</Caption><Value/><MaxLength>7</MaxLength></Field>
  <Field key="kyName"><Caption>课题名称</Caption><Value/><MaxLength>30</MaxLength></Field>
  <Field key="unitPost"><Caption>邮编</Caption><Value/><MaxLength></MaxLength></Field>
  <Field key="priEmail"><Caption>电子邮箱</Caption><Value/><MaxLength>+12</MaxLength></Field>
</Application>
)"_s);
    open();
    EXPECT_EQ(form->edtKtmc->MaxLength(), 7);
    EXPECT_EQ(form->edtDwdzyb->MaxLength(), 0);
    EXPECT_EQ(form->edtEmail->MaxLength(), 12);
    EXPECT_EQ(form->edtSbdw->MaxLength(), 0); // no record at all
}

// The outer size counts the window manager's frame. Offscreen there is none (the
// platform makes one up), so the size is asserted only under a real window manager (run
// this under xcb, or see RealWindowOnScreen, which starts the program under openbox).
TEST_F(Startup, OpensAtItsPlaceAndSize)
{
    useRealTemplate();
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), u"Quelt"_s);
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(178, 237));
    if (QGuiApplication::platformName() == u"xcb"_s) {
        // The window manager adds its frame some time after the window is exposed. Until then the
        // frame and the window have equal sizes, so a difference is the sign that a frame has
        // arrived; with none after 3 seconds the size check is skipped.
        if (!QTest::qWaitFor([this] { return form->frameGeometry().size() != form->size(); }, 3000))
            GTEST_SKIP() << "no window manager frames the window on this display; "
                            "RealWindowOnScreen checks the outer size under openbox";
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return form->frameGeometry().size() == QSize(1001, 685); }, 3000))
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    }
}

TEST_F(Startup, ToolbarCommandsReadAsDesignedAndNeverTakeTheFocus)
{
    useRealTemplate();
    open();
    // The spaces inside and around the captions are part of the expected text.
    const std::pair<QToolButton*, QString> buttons[] = {
        {form->btnCut, u"清 空"_s},   {form->tbnLoad, u" 加 载  "_s}, {form->tbnSave, u"保 存"_s},
        {form->tbnPrint, u"打 印"_s}, {form->tbnClose, u"退  出"_s},
    };
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Clear, gap, Load, Save and Print side by side, gap, Exit; all of one size.
    const int gaps[] = {8, 0, 0, 8};
    // The entry gaps[i - 1] is the space between button i - 1 and button i. With buttons 55 wide,
    // the left edges measured from Clear are 0, 63, 118, 173 and 236.
    int previousRight = -1;
    for (int i = 0; i < 5; ++i) {
        const auto& [button, caption] = buttons[i];
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(button->toolTip().isEmpty());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->size(), QSize(55, 35)) << caption.toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(button->y(), form->btnCut->y());
        // The captions are in the form's face, not the desktop's.
        EXPECT_EQ(QFontInfo(button->font()).family(), QFontInfo(form->font()).family());
        if (i > 0) {
            EXPECT_EQ(button->x() - previousRight, gaps[i - 1]) << caption.toStdString();
        }
        previousRight = button->x() + button->width();
    }

    form->edtKtmc->setFocus();
    // Answering No keeps the form as it is, so what is tested is whether the click or the question
    // moved the focus.
    dialogs.answers.push_back(Dialogs::Answer::No);
    QTest::mouseClick(form->btnCut, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->edtKtmc);
    // Stands in for the preview window: it paints nothing and returns at once. The count below
    // proves that the click really reached the preview.
    dialogs.previews.queue.push_back([](QPrinter&, const Dialogs::PaintPages&) { return 0; });
    QTest::mouseClick(form->tbnPrint, Qt::LeftButton);
    EXPECT_EQ(dialogs.previews.shown, 1);
    EXPECT_EQ(QApplication::focusWidget(), form->edtKtmc);
}

// Starts from a form where texts, lists, the date and the attachment rows have all been set, so
// that a test can tell what Clear resets and what No leaves alone.
class ClearCommand : public Startup
{
protected:
    void SetUp() override
    {
        Startup::SetUp();
        useRealTemplate();
        open();
        ASSERT_TRUE(form->AddAttachRow(u"second.pdf"_s));
        form->edtKtmc->setText(u"太湖治理"_s);
        form->cellphone->setText(u"13800000000"_s);
        form->edtAttach->setText(u"first.doc"_s);
        form->meXmyjnr->SetText(u"第一行\r\n第二行"_s);
        form->CityName->SetItemIndex(9);
        form->schoolrecordcomb->SetItemIndex(3);
        form->cbKtlb1->SetItemIndex(2);
        form->dtpTbrq->SetDate(QDate(2009, 3, 5));
        // The first row's file, chosen as the user does.
        QFile first(folder.filePath(u"first.doc"_s));
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        first.close();
        // The scripted file dialog hands out this path when the button is clicked, so it must be
        // queued first; the empty queue afterwards proves that the dialog was asked.
        dialogs.openFiles.push_back(first.fileName());
        form->btnLl->click();
        ASSERT_TRUE(dialogs.openFiles.empty());
    }

    // The reply is queued before the handler runs, because the question is answered during the
    // call. The count of one also shows that neither start-up nor SetUp raised a message.
    void answer(Dialogs::Answer a)
    {
        dialogs.answers.push_back(a);
        form->btnCutClick();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const Dialogs::Message& asked = dialogs.messages.front();
        EXPECT_EQ(asked.text, u"您确定要清空当前所有数据吗？"_s);
        EXPECT_EQ(asked.caption, u"提问"_s);
        EXPECT_EQ(asked.icon, Dialogs::Icon::Question);
        EXPECT_EQ(asked.buttons, Dialogs::Buttons::YesNo);
        EXPECT_EQ(asked.defaultButton, Dialogs::Answer::No);
    }

    void expectSelectionsKept()
    {
        EXPECT_EQ(form->CityName->ItemIndex(), 9);
        EXPECT_EQ(form->schoolrecordcomb->ItemIndex(), 3);
        EXPECT_EQ(form->cbKtlb1->ItemIndex(), 2);
        EXPECT_EQ(form->dtpTbrq->DateTime().date(), QDate(2009, 3, 5));
        // The next number is 2 because rows 0 and 1 exist, but there is just one path: the second
        // row was given a text and no chosen file.
        EXPECT_EQ(form->AttachRows().NextRow(), 2);
        EXPECT_EQ(form->AttachRows().Paths(), QStringList{folder.filePath(u"first.doc"_s)});
        EXPECT_NE(form->findChild<TFlatEdit*>(u"edtAttach1"_s), nullptr);
    }
};

TEST_F(ClearCommand, NoChangesNothing)
{
    answer(Dialogs::Answer::No);
    EXPECT_EQ(form->edtKtmc->text(), u"太湖治理"_s);
    EXPECT_EQ(form->cellphone->text(), u"13800000000"_s);
    EXPECT_EQ(form->findChild<TFlatEdit*>(u"edtAttach1"_s)->text(), u"second.pdf"_s);
    EXPECT_EQ(form->meXmyjnr->Text(), u"第一行\r\n第二行"_s);
    expectSelectionsKept();
}

// Yes puts the whole form back as it opens: no choice of the previous applicant passes
// validation into the next one's file.
TEST_F(ClearCommand, YesPutsTheWholeFormBackAsAtStartUp)
{
    // An untouched window on the same folder and template serves as the model, so the comparisons
    // below need no list of opening values. The real template loads without a message, so this
    // window does not disturb the count in answer.
    TfrmQuelt fresh;
    answer(Dialogs::Answer::Yes);
    for (auto* edit : form->findChildren<TFlatEdit*>())
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_TRUE(form->meXmyjnr->Text().isEmpty());
    EXPECT_EQ(form->FormValues(), fresh.FormValues());
    for (const char* name :
         {"cbKtlb1", "cbktlb2", "CityName", "schoolrecordcomb", "cbItemLevel", "CountryName"}) {
        const auto* list = form->findChild<TComboBox*>(QLatin1String(name));
        const auto* opening = fresh.findChild<TComboBox*>(QLatin1String(name));
        EXPECT_EQ(list->ItemIndex(), opening->ItemIndex()) << name;
        EXPECT_EQ(list->currentText(), opening->currentText()) << name;
    }
    EXPECT_EQ(form->schoolrecordcomb->currentText(), u"--请选择--"_s);
    EXPECT_EQ(form->dtpTbrq->DateTime().date(), QDate::currentDate());
    EXPECT_EQ(form->AttachRows().NextRow(), 1);
    // The added row is gone, but the first row remains with an empty text, hence a list of one
    // empty string and not an empty list.
    EXPECT_EQ(form->AttachRows().Texts(), QStringList{QString()});
    EXPECT_TRUE(form->AttachRows().Paths().isEmpty());
    EXPECT_EQ(form->findChild<TFlatEdit*>(u"edtAttach1"_s), nullptr);
    EXPECT_FALSE(form->FormChanged());
    EXPECT_TRUE(form->IsDraft());
    // Closing asks nothing: nothing typed since.
    EXPECT_TRUE(form->close());
    // The one message is still the question Clear asked; closing added none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(Startup, EscOnTheMainWindowChangesNothing)
{
    useRealTemplate();
    open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->edtKtmc->setFocus();
    QTest::keyClicks(form->edtKtmc, u"abc"_s);
    QTest::keyClick(form->edtKtmc, Qt::Key_Escape);
    // Lets a close that was merely queued by the key take effect before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->edtKtmc->text(), u"abc"_s);
    EXPECT_EQ(QApplication::focusWidget(), form->edtKtmc);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Exit and the close box end the same way: the document and the path list are freed.
TEST_F(Startup, ExitAndCloseBoxFreeTheDocumentAndTheList)
{
    useRealTemplate();
    for (const bool viaExit : {true, false}) {
        open();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (viaExit)
            QTest::mouseClick(form->tbnClose, Qt::LeftButton);
        else
            EXPECT_TRUE(form->close());
        EXPECT_FALSE(form->isVisible()) << viaExit;
        // The window object still exists here and is just closed, so the null pointer comes from
        // closing and not from destruction.
        EXPECT_EQ(form->Document(), nullptr) << viaExit;
        EXPECT_TRUE(form->AttachRows().Paths().isEmpty()) << viaExit;
        EXPECT_TRUE(dialogs.messages.empty());
        // Commands after closing find no document and write nothing.
        form->LoadInfo();
        // Both commands are called directly, as the hidden window's buttons can no longer be
        // clicked; they must cope with the null document.
        form->SaveInfo();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"Quelt.xml"_s});
        form.reset();
    }
}

} // namespace
