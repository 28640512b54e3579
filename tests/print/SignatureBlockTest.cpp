// The signature block as an office uses it, measured on the rendered page (pdftoppm): a
// line of at least 40 mm for each signature, a blank square of at least 50 mm for the
// unit's seal between them, room for the date's digits, and the block never split.
#include "print/PaperForm.h"

#include "PdfText.h"
#include "SampleApplication.h"
#include "TempFolder.h"

#include <QImage>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDpi = 100;
constexpr double kPxPerMm = kDpi / 25.4;

struct TRun
{
    int Y;
    int Left;
    int Length; // pixels
};

class SignatureBlock : public TempFolder
{
protected:
    QString printed(const TApplication& application)
    {
        const QString pdf = path(u"form.pdf"_s);
        QString error;
        EXPECT_TRUE(WritePaperFormPdf(pdf, application, {}, &error)) << error.toStdString();
        return pdf;
    }

    QImage page(const QString& pdf, int number)
    {
        const QString base = path(u"page-%1"_s.arg(number));
        runPoppler(u"pdftoppm"_s,
                   {u"-r"_s, QString::number(kDpi), u"-gray"_s, u"-f"_s, QString::number(number),
                    u"-l"_s, QString::number(number), u"-singlefile"_s, pdf, base});
        QImage image(base + u".pgm"_s);
        EXPECT_FALSE(image.isNull()) << "page " << number << " was not rendered";
        return image.convertToFormat(QImage::Format_Grayscale8);
    }

    static bool dark(const QImage& image, int x, int y) { return image.constScanLine(y)[x] < 128; }

    // Horizontal dark runs between least and most millimetres long, one per drawn line
    // (the rows of a line's thickness taken as one).
    static std::vector<TRun> horizontalLines(const QImage& image, double least, double most)
    {
        std::vector<TRun> lines;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width();) {
                if (!dark(image, x, y)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < image.width() && dark(image, end, y))
                    ++end;
                const int length = end - x;
                if (length >= least * kPxPerMm && length <= most * kPxPerMm) {
                    const bool sameLine =
                        std::any_of(lines.begin(), lines.end(), [&](const TRun& r) {
                            return std::abs(r.Left - x) <= 2 && y - r.Y <= 3;
                        });
                    if (!sameLine)
                        lines.push_back({y, x, length});
                }
                x = end;
            }
        }
        return lines;
    }

    // The side of the largest square without ink between the rows top and bottom.
    static int largestBlankSquare(const QImage& image, int top, int bottom)
    {
        std::vector<int> above(image.width() + 1, 0);
        std::vector<int> here(image.width() + 1, 0);
        int best = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                here[x + 1] =
                    dark(image, x, y) ? 0 : 1 + std::min({above[x], above[x + 1], here[x]});
                best = std::max(best, here[x + 1]);
            }
            std::swap(above, here);
        }
        return best;
    }

    // The page holding the signature lines, and those lines (40 to 120 mm: neither the
    // table's rules nor the footer's, which run the page's width).
    int signaturePage(const QString& pdf, std::vector<TRun>& lines)
    {
        const int pages = pdfInfoPages(pdf);
        int found = 0;
        for (int p = 1; p <= pages; ++p) {
            std::vector<TRun> onPage = horizontalLines(page(pdf, p), 40, 120);
            if (onPage.empty())
                continue;
            EXPECT_EQ(found, 0) << "signature lines on pages " << found << " and " << p;
            found = p;
            lines = onPage;
        }
        return found;
    }
};

TEST_F(SignatureBlock, TwoLinesToSignAndASquareForTheSealBetweenThem)
{
    const QString pdf = printed(SampleApplication());
    std::vector<TRun> lines;
    const int number = signaturePage(pdf, lines);
    ASSERT_GT(number, 0) << "no line to sign on";
    ASSERT_EQ(lines.size(), 2u);
    for (const TRun& line : lines)
        EXPECT_GE(line.Length, 40 * kPxPerMm) << "a line of " << line.Length / kPxPerMm << " mm";

    const QImage image = page(pdf, number);
    const int side = largestBlankSquare(image, lines[0].Y + 2, lines[1].Y - 1);
    EXPECT_GE(side, 50 * kPxPerMm) << "the seal has " << side / kPxPerMm << " mm";

    // Three dates, each with three blanks wide enough for the digits: at least 10 mm.
    const std::vector<TRun> blanks = horizontalLines(image, 10, 35);
    EXPECT_EQ(blanks.size(), 9u);
    const QString text = squeezed(pdfText(pdf));
    EXPECT_EQ(text.count(u"____年____月____日"_s), 3);
}

// However far the table reaches down, the block stands whole on one page.
TEST_F(SignatureBlock, TheBlockIsNeverSplitAcrossPages)
{
    for (int lines = 0; lines <= 40; lines += 5) {
        SCOPED_TRACE(lines);
        QStringList memo;
        for (int i = 0; i < lines; ++i)
            memo << u"第%1行"_s.arg(i + 1);
        const QString pdf = printed(SampleApplication({{u"itemInvContent", memo.join(u"\r\n"_s)}}));
        std::vector<TRun> found;
        const int number = signaturePage(pdf, found);
        ASSERT_GT(number, 0);
        EXPECT_EQ(found.size(), 2u);
        const QString text = squeezed(QString::fromUtf8(runPoppler(
            u"pdftotext"_s, {u"-f"_s, QString::number(number), u"-l"_s, QString::number(number),
                             u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s})));
        for (const char16_t* label :
             {u"课题负责人（签字）：", u"申报单位（盖章）：", u"法定代表人（签字）："})
            EXPECT_TRUE(text.contains(QString::fromUtf16(label)))
                << QString::fromUtf16(label).toStdString();
        EXPECT_EQ(text.count(u"____年____月____日"_s), 3);
    }
}

} // namespace
