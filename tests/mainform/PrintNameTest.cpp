// A print job is named after the application file, and printing to a file proposes that
// name as a PDF beside it; a new form takes the name Save would propose.
#include "FilledForm.h"
#include "QueltWindow.h"

#include "platform/FlatEdit.h"

#include <QPrinter>

using namespace Qt::StringLiterals;

namespace {

class PrintName : public QueltWindow
{
protected:
    // The job name the print button gives the printer.
    QString jobName()
    {
        QString name;
        dialogs.previews.queue.push_back([&name](QPrinter& printer, const Dialogs::PaintPages&) {
            name = printer.docName();
            return 0;
        });
        QTest::mouseClick(form->tbnPrint, Qt::LeftButton);
        EXPECT_TRUE(dialogs.previews.queue.empty()) << "no preview";
        return name;
    }
};

TEST_F(PrintName, AFileGivesItsNameAndItsFolderEvenOnceChanged)
{
    FillCompleteForm(*form);
    form->edtKtfzr->setText(u"李四"_s);
    form->edtSbdw->setText(u"中国环境科学研究院"_s);
    save(app(u"李四(中国环境科学研究院).xml"_s));
    const QString file = SaveTargetFor(app(u"李四(中国环境科学研究院).xml"_s)).FileName;
    EXPECT_EQ(jobName(), u"李四(中国环境科学研究院)"_s);
    EXPECT_EQ(form->PrintFileProposal(),
              QFileInfo(file).absolutePath() + u"/李四(中国环境科学研究院).pdf"_s);
    // A change after the save keeps the file's name: the form is still that application.
    form->edtKtfzr->setText(u"王五"_s);
    EXPECT_EQ(jobName(), u"李四(中国环境科学研究院)"_s);
}

TEST_F(PrintName, ANewFormTakesTheNameSaveProposesOrTheFormsTitle)
{
    EXPECT_EQ(jobName(), u"课题申报信息"_s);
    form->edtKtfzr->setText(u" 张三 "_s);
    form->edtSbdw->setText(u"环保所"_s);
    EXPECT_EQ(jobName(), u"张三(环保所)"_s);
    EXPECT_EQ(form->PrintFileProposal(),
              QDir(TfrmQuelt::SaveFolderProposal()).filePath(u"张三(环保所).pdf"_s));
}

} // namespace
