// Printing: the form as it stands, as the paper form, through the print preview.
#include "mainform/UnitMain.h"

#include "base/Errors.h"
#include "base/MessageText.h"
#include "platform/Dialogs.h"
#include "print/PaperForm.h"

#include <QPrinter>

// Reads the form once into values before the preview opens; the callback then paints that same
// copy on whichever printer the preview hands it, so each painting shows the same data.
void TfrmQuelt::tbnPrintClick()
{
    const QString caption = QStringLiteral("提示");
    try {
        const TApplication values = FormValues();
        TPaperStamp stamp;
        // A draft keeps the default-constructed stamp; otherwise the paper carries the stored file
        // name and save time.
        if (!IsDraft())
            stamp = TPaperStamp{FStored.FileName, FStored.SavedAt};

        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(PaperFormPageLayout());
        printer.setDocName(QStringLiteral("课题申报信息"));
        Dialogs::printPreview(printer, [&](QPrinter* target) {
            // A result of zero or less counts as failure and falls through to the warning.
            if (PaintPaperForm(*target, values, stamp) > 0)
                return;
            const QString file = target->outputFileName();
            // An empty output file name means a printer was the target, so the PDF wording is used
            // only when there is a path to quote.
            Dialogs::message(file.isEmpty()
                                 ? QStringLiteral("课题申报信息未能打印。")
                                 : QStringLiteral("课题申报信息未能写入 PDF 文件：\n  ") +
                                       QuoteForMessage(file, 300),
                             caption, Dialogs::Icon::Warning);
        });
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), caption, Dialogs::Icon::Warning);
    }
}
