// One application on the form at a time: Load brings exactly its attachment rows, each row
// can be removed, Clear puts the whole form back as it opens, and the paper form names a
// file only while the form holds what that file holds.
#include "FilledForm.h"
#include "Growth.h"
#include "QueltWindow.h"

#include "document/UnitXML.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kLoaded = u"加载文件数据完成"_s;

class OneApplication : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        ASSERT_TRUE(sources.isValid());
        showActive();
    }

    QString source(const QString& name)
    {
        const QString path = QDir(sources.path()).filePath(name);
        if (!QFileInfo::exists(path)) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        }
        return path;
    }
    // Rows 0.. given these files, chosen as the user does.
    void attach(const QStringList& names)
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i > 0)
                QTest::mouseClick(form->dxButton1, Qt::LeftButton);
            chooseFile(int(i), source(names[i]));
        }
    }
    void remove(int row)
    {
        TdxButton* button = form->AttachRows().RemoveButton(row);
        ASSERT_NE(button, nullptr) << "no remove button on row " << row;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QStringList sourcePaths(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths << source(name);
        return paths;
    }
    int editRows() const
    {
        return int(form->FlatPanel1
                       ->findChildren<TFlatEdit*>(QRegularExpression(u"^edtAttach"_s),
                                                  Qt::FindDirectChildrenOnly)
                       .size());
    }
    // An application saved by the document layer, with the template's other values.
    void writeApplication(const QString& path, const QList<std::pair<QString, QString>>& values)
    {
        TOperateXML xml;
        ASSERT_TRUE(xml.LoadFromFile(app(u"Quelt.xml"_s)));
        // Codes that select an item, as a saved application holds them.
        for (const auto& [key, value] : {std::pair{"kySort1", "01"},
                                         {"kySort2", "0100"},
                                         {"schoolrecord", "00"},
                                         {"fillTime", "2010-01-02"},
                                         {"itemLevel", "0"}})
            xml.SetValue(QLatin1String(key), QLatin1String(value));
        for (const auto& [key, value] : values)
            xml.SetValue(key, value);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(xml.SaveToFile(path)) << xml.ErrorText().toStdString();
    }
    void listOnly(const QString& path)
    {
        QFile list(listFile());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(QFile::encodeName(path) + "\r\n");
    }

    QTemporaryDir sources;
};

// --- the attachment rows ---

TEST_F(OneApplication, LoadMakesTheRowsExactlyTheLoadedApplications)
{
    const struct
    {
        const char* name;
        QString attach;
        QStringList rows;
    } cases[] = {
        {"two", u"a.doc;b.pdf"_s, {u"a.doc"_s, u"b.pdf"_s}},
        {"one", u"a.doc"_s, {u"a.doc"_s}},
        {"none", QString(), {QString()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attach({u"单位证明.pdf"_s, u"x.doc"_s, u"y.doc"_s});
        const QString file = app(QLatin1String(c.name) + u"/王五.xml"_s);
        writeApplication(file, {{u"attach"_s, c.attach}, {u"kyPrincipal"_s, u"王五"_s}});
        for (const QString& name : c.rows) {
            QFile copy(app(QLatin1String(c.name) + u'/' + name));
            if (!name.isEmpty()) {
                ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            }
        }
        listOnly(file);
        load(0);
        ASSERT_EQ(onlyMessage().text, kLoaded);
        EXPECT_EQ(form->AttachRows().Texts(), c.rows);
        EXPECT_EQ(form->AttachRows().NextRow(), c.rows.size());
        EXPECT_EQ(editRows(), c.rows.size());
        for (qsizetype i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(form->AttachRows().Path(int(i)),
                      c.rows[i].isEmpty() ? QString()
                                          : app(QLatin1String(c.name) + u'/' + c.rows[i]));
        // What print and the close question see: the loaded file and nothing else.
        EXPECT_EQ(form->FormValues().Value(u"attach"), c.attach);
        EXPECT_FALSE(form->FormChanged());
        EXPECT_FALSE(form->IsDraft());
    }
}

TEST_F(OneApplication, EachRowsRemoveButtonTakesItOutAndLeavesItsFile)
{
    attach({u"a.doc"_s, u"b.doc"_s, u"c.doc"_s, u"d.doc"_s});
    const int panelHeight = form->FlatPanel1->height();
    const int range = form->dxDNScrollBox1->VertRange();

    remove(1); // a middle row: the rows below move up
    EXPECT_EQ(form->AttachRows().Texts(), (QStringList{u"a.doc"_s, u"c.doc"_s, u"d.doc"_s}));
    EXPECT_EQ(form->AttachRows().Paths(), sourcePaths({u"a.doc"_s, u"c.doc"_s, u"d.doc"_s}));
    EXPECT_EQ(editRows(), 3);
    EXPECT_EQ(form->AttachRows().RemoveButton(3), nullptr);
    EXPECT_EQ(form->dxDNScrollBox1->VertRange(), range - 28);
    EXPECT_LE(form->FlatPanel1->height(), panelHeight);

    remove(0); // the first row: the second takes its place
    EXPECT_EQ(form->AttachRows().Texts(), (QStringList{u"c.doc"_s, u"d.doc"_s}));
    EXPECT_EQ(form->AttachRows().Paths(), sourcePaths({u"c.doc"_s, u"d.doc"_s}));
    remove(1); // the last row
    EXPECT_EQ(form->AttachRows().Texts(), QStringList{u"c.doc"_s});
    remove(0); // the only row: one empty row stays
    EXPECT_EQ(form->AttachRows().Texts(), QStringList{QString()});
    EXPECT_TRUE(form->AttachRows().Paths().isEmpty());
    EXPECT_EQ(editRows(), 1);
    EXPECT_NE(form->btnAttachDel, nullptr);
    EXPECT_TRUE(form->btnAttachDel->isVisible());
    // The files themselves are untouched.
    for (const char* name : {"a.doc", "b.doc", "c.doc", "d.doc"})
        EXPECT_TRUE(QFileInfo::exists(QDir(sources.path()).filePath(QLatin1String(name)))) << name;
    // And the form is as it opened: nothing to ask at closing.
    EXPECT_FALSE(form->FormChanged());
}

TEST_F(OneApplication, SavePrintAndCloseSeeTheRowsLeft)
{
    FillCompleteForm(*form);
    attach({u"a.doc"_s, u"b.doc"_s, u"c.doc"_s});
    remove(1);
    EXPECT_EQ(form->FormValues().Value(u"attach"), u"a.doc;c.doc"_s);
    save(app(u"张三.xml"_s));
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Information) << onlyMessage().text.toStdString();
    EXPECT_EQ(QDir(app(u"张三"_s)).entryList(QDir::Files, QDir::Name),
              (QStringList{u"a.doc"_s, u"c.doc"_s, u"张三.xml"_s}));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app(u"张三/张三.xml"_s)));
    EXPECT_EQ(saved.GetValue("attach"), u"a.doc;c.doc"_s);
    EXPECT_FALSE(form->FormChanged());

    // Removing a saved row is a change the close question asks about.
    remove(1);
    EXPECT_TRUE(form->FormChanged());
    EXPECT_TRUE(form->IsDraft());
    dialogs.messages.clear();
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(onlyMessage().text, u"是否保存对课题申报信息的修改？"_s);
}

TEST_F(OneApplication, KeysReachTheRemoveButtonsAndTheFocusStaysInTheRows)
{
    attach({u"a.doc"_s, u"b.doc"_s});
    TdxButton* last = form->AttachRows().RemoveButton(1);
    ASSERT_NE(last, nullptr);
    form->AttachRows().Button(1)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->AttachRows().Texts(), QStringList{u"a.doc"_s});
    EXPECT_EQ(QApplication::focusWidget(), form->btnAttachDel);
}

TEST_F(OneApplication, RemoveButtonsStandAtTheEndOfTheirRows)
{
    attach({u"a.doc"_s, u"b.doc"_s, u"c.doc"_s});
    const QRect first = form->btnAttachDel->geometry();
    EXPECT_EQ(form->btnAttachDel->text(), u"删 除"_s);
    // Each row: its edit, 浏 览, 删 除, touching as the row's buttons always did; the first
    // row ends in 添 加, inside the sheet.
    for (int row = 0; row < 3; ++row) {
        TdxButton* remove = form->AttachRows().RemoveButton(row);
        TdxButton* browse = form->AttachRows().Button(row);
        ASSERT_NE(remove, nullptr) << row;
        EXPECT_EQ(remove->x(), browse->geometry().right()) << row;
        EXPECT_EQ(remove->y(), browse->y()) << row;
        EXPECT_EQ(remove->size(), browse->size()) << row;
        EXPECT_EQ(remove->x(), first.x()) << row;
        EXPECT_EQ(remove->text(), u"删 除"_s);
    }
    EXPECT_EQ(form->dxButton1->x(), first.right());
    EXPECT_EQ(form->dxButton1->y(), first.y());
    EXPECT_LE(form->dxButton1->geometry().right(), form->FlatPanel1->width() - 2);
}

// Loading over an application with many rows takes them all away first: in time linear
// in their number, as adding them is.
TEST_F(OneApplication, TakingManyRowsAwayGrowsLinearly)
{
    const TGrowth growth = MeasureGrowth(
        [this](long long rows) {
            for (long long i = 0; i < rows; ++i)
                form->AddAttachRow(u"x.doc"_s);
            form->ResetAttachRows();
        },
        150);
    EXPECT_LT(growth.ratio(), kLinearGrowth) << growth;
    EXPECT_EQ(form->AttachRows().Texts(), QStringList{QString()});
    EXPECT_EQ(editRows(), 1);
}

// --- Clear ---

TEST_F(OneApplication, ClearAfterALoadLeavesNothingOfItForTheNextApplication)
{
    const QString file = app(u"one/李四.xml"_s);
    writeApplication(file, {{u"attach"_s, u"a.doc;b.doc"_s},
                            {u"kySort1"_s, u"02"_s},
                            {u"kySort2"_s, u"0203"_s},
                            {u"Place"_s, u"1373"_s},
                            {u"schoolrecord"_s, u"03"_s},
                            {u"fillTime"_s, u"2010-01-02"_s},
                            {u"kyPrincipal"_s, u"李四"_s}});
    listOnly(file);
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    const TApplication opening = TfrmQuelt().FormValues();

    dialogs.messages.clear();
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    QTest::mouseClick(form->btnCut, Qt::LeftButton);
    EXPECT_EQ(form->FormValues(), opening);
    EXPECT_EQ(form->cbKtlb1->ItemIndex(), 0);
    EXPECT_EQ(form->CityName->ItemIndex(), -1);
    EXPECT_EQ(form->schoolrecordcomb->currentText(), u"--请选择--"_s);
    EXPECT_EQ(form->dtpTbrq->DateTime().date(), QDate::currentDate());
    EXPECT_EQ(form->AttachRows().Texts(), QStringList{QString()});
    EXPECT_EQ(editRows(), 1);
    EXPECT_FALSE(form->FormChanged());
    EXPECT_TRUE(form->IsDraft());

    // Validation now asks for the choices the previous applicant had made: the save stops
    // before its dialog.
    for (TFlatEdit* edit : form->findChildren<TFlatEdit*>())
        if (!edit->objectName().startsWith(u"edtAttach"_s))
            edit->setText(u"12"_s);
    form->meXmyjnr->SetText(u"12"_s);
    form->meTjcg->SetText(u"12"_s);
    dialogs.messages.clear();
    dialogs.saveFiles.push_back(app(u"next.xml"_s));
    QTest::mouseClick(form->tbnSave, Qt::LeftButton);
    EXPECT_EQ(dialogs.saveFiles.size(), 1u) << "the save went on to its dialog";
    dialogs.saveFiles.clear();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(app(u"next/next.xml"_s)));
}

// --- the paper form's footer ---

TEST_F(OneApplication, FooterNamesTheFileOnlyWhileItHoldsWhatTheFormHolds)
{
    FillCompleteForm(*form);
    save(app(u"甲.xml"_s));
    const QString first = app(u"甲/甲.xml"_s);
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(form->IsDraft());

    // Saved under a new name with an attachment that cannot travel: the new file does not
    // hold the form, and the old one is no longer its file.
    attach({u"gone.doc"_s});
    ASSERT_TRUE(QFile::remove(source(u"gone.doc"_s)));
    save(app(u"乙.xml"_s));
    ASSERT_TRUE(QFileInfo::exists(app(u"乙/乙.xml"_s)));
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
    form->edtAttach->clear();
    EXPECT_TRUE(form->IsDraft()) << "the footer names a file the form was not saved to";

    // Saved whole under a new name: that file.
    save(app(u"丙.xml"_s));
    EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Information) << onlyMessage().text.toStdString();
    EXPECT_FALSE(form->IsDraft());

    // The file replaced on disk since: it no longer holds what the form holds.
    writeApplication(app(u"丙/丙.xml"_s), {{u"kyPrincipal"_s, u"别人"_s}});
    QFile replaced(app(u"丙/丙.xml"_s));
    ASSERT_TRUE(replaced.open(QIODevice::ReadWrite));
    ASSERT_TRUE(replaced.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                     QFileDevice::FileModificationTime));
    replaced.close();
    EXPECT_TRUE(form->IsDraft());
}

TEST_F(OneApplication, FooterOfALoadedFileTheFormCannotShowAsItIsSaysDraft)
{
    // A region code the list lacks: the form shows no region, the file holds one.
    const QString file = app(u"one/李四.xml"_s);
    writeApplication(file, {{u"kySort1"_s, u"01"_s},
                            {u"kySort2"_s, u"0100"_s},
                            {u"Place"_s, u"9999"_s},
                            {u"schoolrecord"_s, u"00"_s},
                            {u"fillTime"_s, u"2010-01-02"_s}});
    listOnly(file);
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    EXPECT_TRUE(form->IsDraft());

    writeApplication(file, {{u"kySort1"_s, u"01"_s},
                            {u"kySort2"_s, u"0100"_s},
                            {u"Place"_s, u"1373"_s},
                            {u"schoolrecord"_s, u"00"_s},
                            {u"fillTime"_s, u"2010-01-02"_s}});
    load(0);
    ASSERT_EQ(onlyMessage().text, kLoaded);
    EXPECT_FALSE(form->IsDraft());
}

} // namespace
