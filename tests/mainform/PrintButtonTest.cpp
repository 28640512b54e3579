// The print button: what the form shows, through the print preview, as the paper form,
// marked as a draft until it matches the file last saved or loaded.
#include "QueltWindow.h"

#include "../platform/WidgetHelpers.h"
#include "PdfText.h"

#include "document/UnitXML.h"
#include "listfile/UnitListFile.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"
#include "platform/Views.h"

#include <QClipboard>
#include <QFileInfo>
#include <QPrinter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Drives the print button the way a user would and checks the printed sheet by reading it back as
// PDF text. The tests fill the form, print, save and load through the fixture's helpers, then
// compare the output with the form's values or with the file on disk. Each dialog is answered from
// a queue in the shared dialogs object, so an answer has to be queued before the click that opens
// the dialog. The helpers then check that the answer was used up, which shows that the dialog
// really came.
class PrintButton : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        ASSERT_TRUE(sources.isValid());
        showActive();
    }

    QString app(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Every required field filled, Chinese typed through the input method and the rest by
    // keys; the lists chosen by program.
    void fill()
    {
        // The category goes in first and its change handler runs before the sub-category is
        // picked, because the choices in the second list depend on the first.
        form->cbKtlb1->SetItemIndex(1);
        form->cbKtlb1Change();
        form->cbktlb2->SetItemIndex(2);
        form->CityName->SetItemIndex(9); // 连云港
        form->schoolrecordcomb->SetItemIndex(1);
        form->dtpTbrq->SetDate(QDate(2026, 12, 1));
        // No text here may be empty, since the loop below looks at the first character of each.
        const std::pair<QWidget*, QString> typed[] = {
            {form->edtKtmc, u"堃昇河道修复"_s},
            {form->edtSbdw, u"镕达环保"_s},
            {form->edtFdbr, u"王喆"_s},
            {form->edtFddbrdh, u"0518-1234"_s},
            {form->edtDwdz, u"连云港市海州区"_s},
            {form->edtDwdzyb, u"222000"_s},
            {form->edtKtfzr, u"李镕堃"_s},
            {form->edtZgbm, u"生态环境局"_s},
            {form->edtZC, u"研究员"_s},
            {form->edtZw, u"主任"_s},
            {form->edtZtr, u"12.5"_s},
            {form->edtSqjf, u"10"_s},
            {form->edtDh, u"0518-5678"_s},
            {form->edtEmail, u"li@example.cn"_s},
            {form->selfFina, u"2.5"_s},
            {form->cellphone, u"13900000000"_s},
            {form->meTjcg, u"报告"_s},
        };
        for (const auto& [control, text] : typed) {
            control->setFocus();
            // The first character decides for the whole text: "0518-1234" starts below 128 and
            // goes in key by key, while "堃昇河道修复" is committed as input method text.
            if (text.front().unicode() < 128)
                typeText(control, text);
            else
                commitText(control, text);
        }
        // Enter moves to the next field, so the memo's lines come pasted.
        QGuiApplication::clipboard()->setText(u"第一行\n第二行"_s);
        form->meXmyjnr->setFocus();
        QTest::keyClick(form->meXmyjnr, Qt::Key_V, Qt::ControlModifier);
    }

    // Clicks 打 印 and prints what the preview would show to a PDF; gives its text.
    QString printed()
    {
        const QString pdf = app(u"printed.pdf"_s);
        // A PDF left by an earlier call in the same test must go, or a print that wrote nothing
        // would pass off the old text as new.
        QFile::remove(pdf);
        // Takes the place of the preview window: it gets the printer and the paint function from
        // the form, sends the pages to the PDF and answers as if the user had accepted.
        dialogs.previews.queue.push_back([&](QPrinter& printer, const Dialogs::PaintPages& paint) {
            // Copied before the output is switched to PDF, so the test sees the layout as the form
            // handed it over.
            pageLayout = printer.pageLayout();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            paint(&printer);
            return int(QDialog::Accepted);
        });
        // The count runs on through the test, so one more than before is the check, not a fixed
        // number.
        const int before = dialogs.previews.shown;
        QTest::mouseClick(form->tbnPrint, Qt::LeftButton);
        EXPECT_EQ(dialogs.previews.shown, before + 1) << "no preview was shown";
        EXPECT_TRUE(dialogs.previews.queue.empty());
        // An unused handler would still refer to this call's local path, so it may not outlive the
        // call.
        dialogs.previews.queue.clear();
        return QFileInfo::exists(pdf) ? squeezed(pdfText(pdf)) : QString();
    }

    // The chosen name also becomes a folder: choosing 申报.xml puts the file at 申报/申报.xml, and that
    // is the path to check afterwards.
    void save(const QString& chosen)
    {
        dialogs.saveFiles.push_back(chosen);
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        ASSERT_TRUE(dialogs.saveFiles.empty());
    }

    // Loads the first file of the saved-file list.
    void loadFirst()
    {
        dialogs.dialogs.push_back([](QDialog& d) {
            // The reference cast throws if some other dialog opens, instead of going on with the
            // wrong one.
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            // The row is clicked by its position on screen, so the chooser has to be shown before
            // the rectangle is asked for.
            chooser.show();
            QTreeWidgetItem* item = chooser.lvwList->topLevelItem(0);
            QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {},
                              chooser.lvwList->visualItemRect(item).center());
            QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
            return chooser.result();
        });
        QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
        ASSERT_TRUE(dialogs.dialogs.empty()) << "the chooser was not shown";
    }

    // Reads the modification time from disk, so the file must already exist. The expected text is
    // squeezed just as the printed text is, so that spacing cannot make them differ.
    static QString savedFooter(const QString& file)
    {
        return squeezed(u"文件：%1　保存于 %2"_s.arg(
            QFileInfo(file).fileName(),
            QFileInfo(file).lastModified().toString(u"yyyy-MM-dd HH:mm"_s)));
    }

    // Holds the files to be attached, apart from the folder that app() points into; it is removed
    // along with the fixture.
    QTemporaryDir sources;
    // Filled in by the handler inside printed(), so it says nothing until that has run.
    QPageLayout pageLayout;
};

} // namespace

TEST_F(PrintButton, PrintsWhatTheFormShowsThroughThePreview)
{
    fill();
    // This adds the second row while the first is still empty; the numbers on paper follow the
    // rows, giving 1 for 申报书.doc and 2 for 预算表.xls.
    ASSERT_TRUE(form->AddAttachRow(u"预算表.xls"_s));
    form->edtAttach->setText(u"申报书.doc"_s);
    form->edtKtmc->setFocus();

    const QString text = printed();
    EXPECT_EQ(QApplication::focusWidget(), form->edtKtmc); // the button takes no focus
    EXPECT_TRUE(
        pageLayout.isEquivalentTo(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter)))
        << pageLayout.fullRect(QPageLayout::Millimeter).width();
    for (const char16_t* shown :
         {u"污染防治新技术、新工艺推广应用类",
          u"重金属废弃物安全处理及综合利用新技术与装备推广应用示范", u"连云港", u"博士",
          u"2026-12-01", u"堃昇河道修复", u"镕达环保", u"王喆", u"李镕堃", u"0518-1234", u"222000",
          u"总投入（万元）12.5", u"li@example.cn", u"13900000000", u"第一行第二行", u"1.申报书.doc",
          u"2.预算表.xls", u"草稿（未保存）"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(shown)))
            << QString::fromUtf16(shown).toStdString() << "\n"
            << text.toStdString();
}

TEST_F(PrintButton, FormValuesAreWhatSaveStores)
{
    fill();
    for (const char* name : {"a.doc", "b.pdf"}) {
        QFile file(QDir(sources.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // One name for each browse click, in order: a.doc goes to the first row and b.pdf to the row
    // that dxButton1 adds.
    dialogs.openFiles = {QDir(sources.path()).filePath(u"a.doc"_s),
                         QDir(sources.path()).filePath(u"b.pdf"_s)};
    QTest::mouseClick(form->btnLl, Qt::LeftButton);
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    // This button exists only once the row has been added, so it is looked up by name after that
    // click.
    QTest::mouseClick(form->FlatPanel1->findChild<TdxButton*>(u"btnLl1"_s), Qt::LeftButton);

    const TApplication values = form->FormValues();
    EXPECT_EQ(values.Value(u"kySort2"), u"0202"_s);
    EXPECT_EQ(values.Value(u"Place"), u"1380"_s);
    // The memo was pasted with a bare line feed, but its value carries CR LF.
    EXPECT_EQ(values.Value(u"itemInvContent"), u"第一行\r\n第二行"_s);
    EXPECT_EQ(values.Value(u"attach"), u"a.doc;b.pdf"_s);

    save(app(u"李镕堃(镕达环保).xml"_s));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(app(u"李镕堃(镕达环保)/李镕堃(镕达环保).xml"_s)))
        << saved.ErrorText().toStdString();
    // Reading the file back has to give the values taken before saving, so the form and the file
    // agree on every one.
    EXPECT_EQ(TApplication::FromDocument(saved), values);
}

TEST_F(PrintButton, FooterSaysDraftUntilTheFormMatchesTheFileLastSavedOrLoaded)
{
    fill();
    EXPECT_TRUE(form->IsDraft());
    EXPECT_TRUE(printed().contains(u"草稿（未保存）"_s));

    save(app(u"申报.xml"_s));
    const QString file = app(u"申报/申报.xml"_s);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(form->IsDraft());
    QString text = printed();
    EXPECT_TRUE(text.contains(savedFooter(file))) << text.toStdString();
    EXPECT_FALSE(text.contains(u"草稿"_s));

    // A change makes it a draft again; taking the change back makes it the saved file.
    form->edtKtmc->setFocus();
    typeText(form->edtKtmc, u"x"_s);
    EXPECT_TRUE(form->IsDraft());
    text = printed();
    EXPECT_TRUE(text.contains(u"草稿（未保存）"_s));
    EXPECT_TRUE(text.contains(u"堃昇河道修复x"_s));
    QTest::keyClick(form->edtKtmc, Qt::Key_Backspace);
    EXPECT_FALSE(form->IsDraft());
    // A list counts as a change just like typed text: going from 9 to 0 makes a draft, and going
    // back to 9 matches the file again.
    form->CityName->SetItemIndex(0);
    EXPECT_TRUE(form->IsDraft());
    form->CityName->SetItemIndex(9);
    EXPECT_TRUE(printed().contains(savedFooter(file)));

    // A new window is a draft until it loads the file.
    form.reset();
    // The old window is already gone here; assigning without the reset would build the new one
    // while the old still lived.
    form = std::make_unique<TfrmQuelt>();
    showActive();
    EXPECT_TRUE(printed().contains(u"草稿（未保存）"_s));
    loadFirst();
    EXPECT_FALSE(form->IsDraft());
    text = printed();
    EXPECT_TRUE(text.contains(savedFooter(file))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"李镕堃"_s));
}

TEST_F(PrintButton, APrintThatCannotBeWrittenSaysSoAndNamesTheFile)
{
    // The folder "missing" is never created, so the PDF cannot be opened for writing.
    const QString target = app(u"missing/form.pdf"_s);
    dialogs.previews.queue.push_back([&](QPrinter& printer, const Dialogs::PaintPages& paint) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        paint(&printer);
        // Accepted even though the write failed, so the warning has to come from the failed output
        // and not from a cancelled preview.
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(form->tbnPrint, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, u"课题申报信息未能写入 PDF 文件：\n  "_s + target);
    EXPECT_EQ(dialogs.messages[0].caption, u"提示"_s);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Warning);
    EXPECT_FALSE(QFileInfo::exists(target));
}
