// Printing: the form as it stands, as the paper form, through the print preview.
#include "mainform/UnitMain.h"

#include "base/Errors.h"
#include "base/MessageText.h"
#include "base/TextRules.h"
#include "platform/Dialogs.h"
#include "platform/FlatEdit.h"
#include "print/PaperForm.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

// Names the print job and its PDF, then paints the form through a preview. The click handler takes
// the values and stamp first, and the callback paints those onto the printer it is given. The job
// name also serves as the stem of the proposed PDF file.
QString TfrmQuelt::PrintJobName() const
{
    // Only the last suffix goes: "a.b.xml" gives "a.b".
    if (!FStored.FileName.isEmpty())
        return QFileInfo(FStored.FileName).completeBaseName();
    // A new form: the name Save would propose.
    const QString leader = TrimText(edtKtfzr->text());
    const QString unit = TrimText(edtSbdw->text());
    if (leader.isEmpty() && unit.isEmpty())
        return QStringLiteral("课题申报信息");
    // One blank part keeps the brackets: leader "A" alone gives "A()", unit "B" alone "(B)".
    return leader + u'(' + unit + u')';
}

QString TfrmQuelt::PrintFileProposal() const
{
    const QString folder = FStored.FileName.isEmpty() ? SaveFolderProposal()
                                                      : QFileInfo(FStored.FileName).absolutePath();
    return QDir(folder).filePath(PrintJobName() + QStringLiteral(".pdf"));
}

void TfrmQuelt::tbnPrintClick()
{
    const QString caption = QStringLiteral("提示");
    try {
        // Read before the preview opens, so a value that cannot be converted ends in the catch
        // below.
        const TApplication values = FormValues();
        TPaperStamp stamp;
        // A draft keeps the default stamp, naming no file or save time.
        if (!IsDraft())
            stamp = TPaperStamp{FStored.FileName, FStored.SavedAt};

        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(PaperFormPageLayout());
        printer.setDocName(PrintJobName());
        // The callback holds values and stamp by reference, so it must not outlive this call.
        Dialogs::printPreview(
            printer,
            [&](QPrinter* target) {
                if (PaintPaperForm(*target, values, stamp) > 0)
                    return;
                // Empty when the output goes to a printer, which picks the message.
                const QString file = target->outputFileName();
                Dialogs::message(file.isEmpty()
                                     ? QStringLiteral("课题申报信息未能打印。")
                                     : QStringLiteral("课题申报信息未能写入 PDF 文件：\n  ") +
                                           QuoteForMessage(file, 300),
                                 caption, Dialogs::Icon::Warning);
            },
            PrintFileProposal());
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), caption, Dialogs::Icon::Warning);
    }
}
