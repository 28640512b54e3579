// A memo that is one word as long as a book (pasted without a blank) is laid out in time
// that grows with its length, not with its square.
#include "application/Application.h"
#include "print/PaperForm.h"

#include "Growth.h"

#include <QBuffer>

#include <gtest/gtest.h>

TEST(PaperFormLongWord, LayoutTimeGrowsLinearlyWithTheWord)
{
    const auto write = [](long long length) {
        TApplication application;
        application.SetValue(u"itemInvContent", QString(qsizetype(length), u'a'));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WritePaperFormPdf(pdf, application, TPaperStamp{}));
        ASSERT_GT(pdf.size(), length / 100);
    };
    write(1000); // fonts loaded before the clock runs
    const TGrowth growth = MeasureGrowth(write, 60000);
    EXPECT_LT(growth.ratio(), kLinearGrowth) << growth;
}
