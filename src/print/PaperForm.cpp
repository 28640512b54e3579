#include "print/PaperForm.h"

#include "application/Application.h"
#include "base/SystemReason.h"
#include "fonts/Fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextLayout>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr qreal kMarginMm = 20;
constexpr qreal kBodyPoints = 10.5;
constexpr qreal kTitlePoints = 18;
constexpr qreal kFooterPoints = 9;
// The signature block: a line to sign on for each signature, a blank square for the
// unit's seal (seals are 40 to 45 mm across), the date beside each, the block on one page.
constexpr qreal kSignatureTopMm = 10; // above the block
constexpr qreal kSignRowMm = 16;      // room above a signature's line
constexpr qreal kSignLineMm = 60;
constexpr qreal kSealMm = 56;
constexpr qreal kEntryGapMm = 6;
constexpr int kLeastContinued = 2;         // lines a continued row carries onto a page
const QColor kCaptionShade(232, 240, 243); // a light tone of the sheet's caption band

// A Ming face first: the PDF's text map gives one character per glyph, and Noto CJK
// shares the glyphs of common characters with the Kangxi radicals (工 with ⼯), so its
// text would be copied and searched as radicals. The window's Song face after it.
QFont songFont(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("宋体")});
    font.setPointSizeF(points);
    return font;
}

// Latin letters and digits: a proportional face of the Ming face's kind (the Ming face's
// own Latin is a typewriter's), one with a text map that PDF readers read.
QFont latinFont(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("宋体")});
    font.setPointSizeF(points);
    return font;
}

// The runs of printable ASCII in text, to be set in the Latin face.
QList<QTextLayout::FormatRange> latinRuns(const QString& text, const QFont& latin)
{
    QList<QTextLayout::FormatRange> runs;
    QTextCharFormat format;
    format.setFont(latin);
    for (qsizetype i = 0; i < text.size();) {
        const auto ascii = [&](qsizetype k) {
            return text[k].unicode() >= 0x20 && text[k].unicode() < 0x7F;
        };
        if (!ascii(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && ascii(end))
            ++end;
        runs.append({static_cast<int>(i), static_cast<int>(end - i), format});
        i = end;
    }
    return runs;
}

QFont kaiFont(qreal points)
{
    QFont font(QStringLiteral("楷体_GB2312"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// A text laid out to a width, one layout per paragraph; its lines counted through all of
// them, so a row can be cut between any two lines.
class TTextBlock
{
    static constexpr qsizetype kPiece = 4096; // characters laid out at once

public:
    TTextBlock(const QStringList& paragraphs, const QFont& font, qreal width,
               const QPaintDevice* device)
    {
        // The Ming face's lines are tight: a third of the font's height between them.
        FLeading = QFontMetricsF(font, device).height() / 3;
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Qt's default tab stop counts device pixels: at a printer's resolution, a hair.
        option.setTabStopDistance(2 * QFontMetricsF(font, device).horizontalAdvance(u'字'));
        const QFont latin = latinFont(font.pointSizeF());
        for (const QString& paragraph : paragraphs) {
            // Qt looks for the end of a word before it breaks it anywhere, so a word that
            // runs for pages would take time by the square of its length: a long paragraph
            // is laid out a piece at a time. A piece's last lines may be cut short by its
            // end; they are laid out again at the start of the next piece.
            qsizetype start = 0;
            do {
                const bool last = paragraph.size() - start <= 2 * kPiece;
                const qsizetype length = last ? paragraph.size() - start : kPiece;
                const QString piece = paragraph.mid(start, length);
                auto layout = std::make_unique<QTextLayout>(piece, font, device);
                layout->setTextOption(option);
                layout->setFormats(latinRuns(piece, QFont(latin, device)));
                layout->setCacheEnabled(true);
                layout->beginLayout();
                qreal y = 0;
                for (QTextLine line = layout->createLine(); line.isValid();
                     line = layout->createLine()) {
                    line.setLineWidth(width);
                    line.setPosition(QPointF(0, y));
                    y += line.height();
                }
                layout->endLayout();
                const int count = layout->lineCount();
                const int kept = last ? count : std::max(1, count - 2);
                for (int i = 0; i < kept; ++i)
                    FLines.push_back({static_cast<int>(FLayouts.size()), i,
                                      layout->lineAt(i).height() + FLeading});
                start += kept < count ? layout->lineAt(kept).textStart() : length;
                FLayouts.push_back(std::move(layout));
            } while (start < paragraph.size());
        }
    }

    int LineCount() const { return static_cast<int>(FLines.size()); }
    qreal LineHeight(int line) const { return FLines[line].Height; }
    qreal Height(int first, int count) const
    {
        qreal height = 0;
        for (int i = first; i < first + count; ++i)
            height += FLines[i].Height;
        return height;
    }
    qreal Height() const { return Height(0, LineCount()); }

    void Draw(QPainter& painter, QPointF topLeft, int first, int count) const
    {
        for (int i = first; i < first + count; ++i) {
            const QTextLine line = FLayouts[FLines[i].Layout]->lineAt(FLines[i].Index);
            line.draw(&painter, topLeft + QPointF(0, FLeading / 2) - line.position());
            topLeft.ry() += FLines[i].Height;
        }
    }

private:
    struct TLine
    {
        int Layout;
        int Index;
        qreal Height;
    };
    qreal FLeading = 0;
    std::vector<std::unique_ptr<QTextLayout>> FLayouts;
    std::vector<TLine> FLines;
};

// A piece of one row on one page: some of its lines, under its caption or, when the row
// began on an earlier page, under its caption marked as continued.
struct TSlice
{
    int Row;
    int First;
    int Count;
    bool Continued;
    qreal Top;
    qreal Height;
};

struct TPage
{
    std::vector<TSlice> Slices;
    qreal SignatureTop = -1; // the signature block stands on this page
};

class TPaperForm
{
public:
    TPaperForm(const QPaintDevice& device, const TApplication& application,
               const TPaperStamp& stamp)
        : FDevice(device), FDpi(device.logicalDpiY()), FWidth(device.width()),
          FHeight(device.height()), FBody(songFont(kBodyPoints), &device),
          FTitle(kaiFont(kTitlePoints), &device), FFooter(songFont(kFooterPoints), &device),
          FStamp(StampText(stamp)), FRows(PaperRows(application))
    {
        FPadX = mm(2);
        FPadY = mm(1);
        const QFontMetricsF body(FBody, &FDevice);
        qreal widest = 0;
        for (const TPaperRow& row : FRows)
            widest = std::max(widest, body.horizontalAdvance(ContinuedCaption(row.Caption)));
        FCaptionWidth = std::clamp(widest + 2 * FPadX + mm(1), mm(28), FWidth / 3);
        const qreal valueWidth = FWidth - FCaptionWidth - 2 * FPadX;
        for (const TPaperRow& row : FRows)
            FValues.push_back(
                std::make_unique<TTextBlock>(row.Paragraphs, FBody, valueWidth, &FDevice));

        FTitleHeight = QFontMetricsF(FTitle, &FDevice).height() + mm(6);
        FFooterHeight = QFontMetricsF(FFooter, &FDevice).height();
        FBodyBottom = FHeight - FFooterHeight - mm(4);
        FSignatureHeight = mm(kSignatureTopMm);
        for (const QString& label : SignatureLabels())
            FSignatureHeight += EntryHeight(label) + mm(kEntryGapMm);
        Paginate();
    }

    int PageCount() const { return static_cast<int>(FPages.size()); }

    void Paint(QPainter& painter, int page) const
    {
        painter.setPen(Qt::black);
        if (page == 0) {
            painter.setFont(FTitle);
            painter.drawText(QRectF(0, 0, FWidth, FTitleHeight - mm(6)), Qt::AlignCenter,
                             QStringLiteral("课题申报信息"));
        }
        const TPage& current = FPages[page];
        if (!current.Slices.empty())
            PaintTable(painter, current.Slices);
        if (current.SignatureTop >= 0)
            PaintSignatures(painter, current.SignatureTop);
        PaintFooter(painter, page);
    }

private:
    qreal mm(qreal millimetres) const { return millimetres * FDpi / 25.4; }

    QString CaptionOf(const TSlice& slice) const
    {
        const QString& caption = FRows[slice.Row].Caption;
        return slice.Continued ? ContinuedCaption(caption) : caption;
    }

    qreal CaptionHeight(const QString& caption) const
    {
        return TTextBlock({caption}, FBody, FCaptionWidth - 2 * FPadX, &FDevice).Height();
    }

    qreal BodyTop(size_t page) const { return page == 0 ? FTitleHeight : 0; }

    qreal EntryHeight(const QString& label) const
    {
        return mm(IsSealLabel(label) ? kSealMm : kSignRowMm);
    }

    // Fills each page from the top: a row goes whole where it fits; a row that may be cut
    // takes as many lines as the page still holds and continues on the next one; any
    // other row goes to the next page whole. No line is ever drawn past the body.
    void Paginate()
    {
        FPages.emplace_back();
        qreal y = BodyTop(0);
        const auto newPage = [&] {
            FPages.emplace_back();
            y = BodyTop(FPages.size() - 1);
        };
        for (int r = 0; r < static_cast<int>(FRows.size()); ++r) {
            const TTextBlock& value = *FValues[r];
            const int lines = value.LineCount();
            int first = 0;
            while (first < lines) {
                const bool continued = first > 0;
                const qreal caption = CaptionHeight(continued ? ContinuedCaption(FRows[r].Caption)
                                                              : FRows[r].Caption);
                const qreal room = FBodyBottom - y - 2 * FPadY;
                int count = 0;
                qreal height = 0;
                if (caption <= room) {
                    while (first + count < lines &&
                           height + value.LineHeight(first + count) <= room)
                        height += value.LineHeight(first + count++);
                }
                // A row that goes on leaves enough lines for the next page that its "（续）"
                // heads more than one.
                if (first + count < lines && lines - first - count < kLeastContinued) {
                    count = std::max(0, count - (kLeastContinued - (lines - first - count)));
                    height = value.Height(first, count);
                }
                const bool atTop = y <= BodyTop(FPages.size() - 1);
                if (first + count < lines && !atTop &&
                    (count == 0 || (!FRows[r].Splittable && !continued))) {
                    newPage();
                    continue;
                }
                // A line taller than a whole page still goes down, cut, rather than loop.
                count = std::max(count, 1);
                height = std::max(value.Height(first, count), caption);
                FPages.back().Slices.push_back({r, first, count, continued, y, height + 2 * FPadY});
                y += height + 2 * FPadY;
                first += count;
                if (first < lines)
                    newPage();
            }
        }
        if (y + FSignatureHeight > FBodyBottom && y > BodyTop(FPages.size() - 1))
            newPage();
        FPages.back().SignatureTop = y;
    }

    void PaintTable(QPainter& painter, const std::vector<TSlice>& slices) const
    {
        const qreal top = slices.front().Top;
        const qreal bottom = slices.back().Top + slices.back().Height;
        painter.fillRect(QRectF(0, top, FCaptionWidth, bottom - top), kCaptionShade);

        painter.setFont(FBody);
        for (const TSlice& slice : slices) {
            const QString caption = CaptionOf(slice);
            TTextBlock({caption}, FBody, FCaptionWidth - 2 * FPadX, &FDevice)
                .Draw(painter, QPointF(FPadX, slice.Top + FPadY), 0, 1);
            FValues[slice.Row]->Draw(painter, QPointF(FCaptionWidth + FPadX, slice.Top + FPadY),
                                     slice.First, slice.Count);
        }

        const qreal thin = mm(0.2);
        const qreal heavy = mm(0.5);
        QPen pen(Qt::black, thin, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawLine(QPointF(FCaptionWidth, top), QPointF(FCaptionWidth, bottom));
        for (size_t i = 0; i + 1 < slices.size(); ++i) {
            const qreal y = slices[i].Top + slices[i].Height;
            const bool groupEnds = FRows[slices[i].Row].Group != FRows[slices[i + 1].Row].Group;
            pen.setWidthF(groupEnds ? heavy : thin);
            painter.setPen(pen);
            painter.drawLine(QPointF(0, y), QPointF(FWidth, y));
        }
        pen.setWidthF(heavy);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(heavy / 2, top + heavy / 2, FWidth - heavy, bottom - top - heavy));
        painter.setPen(Qt::black);
    }

    void PaintSignatures(QPainter& painter, qreal top) const
    {
        painter.setFont(FBody);
        const QFontMetricsF metrics(FBody, &FDevice);
        const qreal line = metrics.height();
        qreal labelWidth = 0;
        for (const QString& label : SignatureLabels())
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
        const qreal left = labelWidth + mm(2);
        QPen pen(Qt::black, mm(0.3), Qt::SolidLine, Qt::FlatCap);
        qreal y = top + mm(kSignatureTopMm);
        for (const QString& label : SignatureLabels()) {
            const qreal height = EntryHeight(label);
            // The date at the entry's foot, on the right.
            PaintDate(painter, QRectF(0, y + height - line, FWidth, line));
            if (IsSealLabel(label)) {
                // The label at the top of the square, the square itself left blank.
                painter.drawText(QRectF(0, y, labelWidth, line), Qt::AlignLeft | Qt::AlignTop,
                                 label);
            } else {
                painter.drawText(QRectF(0, y + height - line, labelWidth, line),
                                 Qt::AlignLeft | Qt::AlignBottom, label);
                painter.setPen(pen);
                painter.drawLine(QPointF(left, y + height),
                                 QPointF(left + mm(kSignLineMm), y + height));
                painter.setPen(Qt::black);
            }
            y += height + mm(kEntryGapMm);
        }
    }

    // "____年____月____日" right-aligned at the foot of box, its blanks wide enough for
    // digits written by hand.
    void PaintDate(QPainter& painter, const QRectF& box) const
    {
        QFont blanks = latinFont(kBodyPoints);
        blanks.setStretch(250);
        const QString text = SignatureDateText();
        struct TRun
        {
            QString Text;
            const QFont* Font;
            qreal Width;
        };
        std::vector<TRun> runs;
        qreal width = 0;
        for (qsizetype i = 0; i < text.size();) {
            const bool blank = text[i] == u'_';
            qsizetype end = i;
            while (end < text.size() && (text[end] == u'_') == blank)
                ++end;
            const QFont* font = blank ? &blanks : &FBody;
            const QString piece = text.mid(i, end - i);
            runs.push_back({piece, font, QFontMetricsF(*font, &FDevice).horizontalAdvance(piece)});
            width += runs.back().Width;
            i = end;
        }
        qreal x = box.right() - width;
        for (const TRun& run : runs) {
            painter.setFont(*run.Font);
            painter.drawText(QRectF(x, box.top(), run.Width, box.height()),
                             Qt::AlignLeft | Qt::AlignBottom, run.Text);
            x += run.Width;
        }
        painter.setFont(FBody);
    }

    void PaintFooter(QPainter& painter, int page) const
    {
        const qreal top = FHeight - FFooterHeight;
        QPen rule(Qt::black, mm(0.2));
        painter.setPen(rule);
        painter.drawLine(QPointF(0, top - mm(1.5)), QPointF(FWidth, top - mm(1.5)));
        painter.setPen(Qt::black);
        painter.setFont(FFooter);
        const QFontMetricsF metrics(FFooter, &FDevice);
        const QString number = PageNumberText(page + 1, PageCount());
        const qreal numberWidth = metrics.horizontalAdvance(number);
        // A long file name gives way in its middle, so its start and its extension show.
        const QString stamp =
            metrics.elidedText(FStamp, Qt::ElideMiddle, FWidth - numberWidth - mm(6));
        painter.drawText(QRectF(0, top, FWidth, FFooterHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         stamp);
        painter.drawText(QRectF(0, top, FWidth, FFooterHeight), Qt::AlignRight | Qt::AlignVCenter,
                         number);
    }

    const QPaintDevice& FDevice;
    qreal FDpi;
    qreal FWidth;
    qreal FHeight;
    QFont FBody;
    QFont FTitle;
    QFont FFooter;
    QString FStamp;
    std::vector<TPaperRow> FRows;
    std::vector<std::unique_ptr<TTextBlock>> FValues;
    qreal FPadX = 0;
    qreal FPadY = 0;
    qreal FCaptionWidth = 0;
    qreal FTitleHeight = 0;
    qreal FFooterHeight = 0;
    qreal FBodyBottom = 0;
    qreal FSignatureHeight = 0;
    std::vector<TPage> FPages;
};

// The program's Chinese face names, mapped to installed faces once.
void ensureChineseFonts()
{
    static std::once_flag once;
    std::call_once(once, installChineseFontSubstitutions);
}

} // namespace

QPageLayout PaperFormPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

int PaintPaperForm(QPagedPaintDevice& device, const TApplication& application,
                   const TPaperStamp& stamp)
{
    return PaintPaperForms(device, {{&application, stamp}});
}

int PaintPaperForms(QPagedPaintDevice& device,
                    const std::vector<std::pair<const TApplication*, TPaperStamp>>& forms)
{
    ensureChineseFonts();
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    int pages = 0;
    for (const auto& [application, stamp] : forms) {
        const TPaperForm form(device, *application, stamp);
        for (int page = 0; page < form.PageCount(); ++page) {
            if (pages > 0 && !device.newPage()) {
                painter.end();
                return 0;
            }
            form.Paint(painter, page);
            ++pages;
        }
    }
    return painter.end() ? pages : 0;
}

bool WritePaperFormPdf(QIODevice& device, const TApplication& application, const TPaperStamp& stamp,
                       QString* error)
{
    QPdfWriter writer(&device);
    writer.setPageLayout(PaperFormPageLayout());
    writer.setResolution(1200);
    writer.setTitle(QStringLiteral("课题申报信息"));
    writer.setCreator(QStringLiteral("Quelt"));
    if (PaintPaperForm(writer, application, stamp) == 0) {
        if (error)
            *error = QStringLiteral("页面无法绘制");
        return false;
    }
    return true;
}

bool WritePaperFormPdf(const QString& fileName, const TApplication& application,
                       const TPaperStamp& stamp, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = FileErrorReason(file, errno);
        return false;
    }
    if (!WritePaperFormPdf(static_cast<QIODevice&>(file), application, stamp, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = FileErrorReason(file, errno);
        return false;
    }
    return true;
}
