// What the paper shows and how: nothing the form does not (a list left at its request to
// choose prints empty), no continued memo with a single line under its "（续）", and Latin
// letters and digits in a proportional face that PDF readers still read as typed.
#include "print/PaperForm.h"

#include "PdfText.h"
#include "SampleApplication.h"
#include "TempFolder.h"
#include "application/FieldTable.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

class PaperRules : public TempFolder
{
protected:
    QString printed(const TApplication& application)
    {
        const QString pdf = path(u"form.pdf"_s);
        QString error;
        EXPECT_TRUE(WritePaperFormPdf(pdf, application, {}, &error)) << error.toStdString();
        return pdf;
    }
};

TEST_F(PaperRules, AListLeftAtItsRequestToChoosePrintsEmpty)
{
    const TApplication application =
        SampleApplication({{u"itemLevel", u"0"_s}, {u"schoolrecord", u"00"_s}});
    for (const char16_t* key : {u"itemLevel", u"schoolrecord"}) {
        const TField& field = FieldOf(key);
        ASSERT_EQ(application.DisplayText(field), u"--请选择--"_s) << "the sample selects an item";
        for (const TPaperRow& row : PaperRows(application)) {
            if (row.Caption == field.title()) {
                EXPECT_EQ(row.Paragraphs, QStringList{QString()}) << row.Caption.toStdString();
            }
        }
    }
    const QString text = pdfText(printed(application));
    EXPECT_FALSE(text.contains(u"请选择"_s));
    EXPECT_TRUE(text.contains(u"学历"_s));
    // A code that names nothing still shows as such.
    EXPECT_TRUE(
        pdfText(printed(SampleApplication({{u"schoolrecord", u"77"_s}}))).contains(u"77"_s));
}

// The memo grows a line at a time across a page's end: whenever it goes on, the next page
// carries at least two of its lines.
TEST_F(PaperRules, AContinuedMemoCarriesAtLeastTwoLines)
{
    int continuedRuns = 0;
    for (int lines = 1; lines <= 90 && continuedRuns < 4; ++lines) {
        SCOPED_TRACE(lines);
        QStringList memo;
        for (int i = 1; i <= lines; ++i)
            memo << u"甲%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        const std::vector<TPdfPage> pages =
            pdfPages(printed(SampleApplication({{u"itemInvContent", memo.join(u"\r\n"_s)}})));
        for (size_t p = 1; p < pages.size(); ++p) {
            int carried = 0;
            bool continued = false;
            for (const TPdfLine& line : pages[p].Lines) {
                continued = continued || squeezed(line.Text).contains(u"项目研究内容（续）"_s);
                carried +=
                    int(QRegularExpression(u"^甲\\d{3}$"_s).match(squeezed(line.Text)).hasMatch());
            }
            if (!continued)
                continue;
            ++continuedRuns;
            EXPECT_GE(carried, 2) << "page " << p + 1;
        }
    }
    EXPECT_GT(continuedRuns, 0) << "the memo never ran over a page";
}

TEST_F(PaperRules, LatinAndDigitsComeInAProportionalFaceAndReadAsTyped)
{
    const QString pdf = printed(SampleApplication(
        {{u"priEmail", u"Wang.Li-2026@example.cn"_s}, {u"kyName", u"太湖Microcystis治理2026"_s}}));
    const QString fonts = QString::fromUtf8(runPoppler(u"pdffonts"_s, {pdf}));
    EXPECT_TRUE(fonts.contains(u"LiberationSerif"_s) || fonts.contains(u"DejaVuSerif"_s))
        << fonts.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"Wang.Li-2026@example.cn"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"太湖Microcystis治理2026"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"13900000000"_s));
}

} // namespace
