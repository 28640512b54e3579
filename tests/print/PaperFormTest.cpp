// The paper form as other readers see it: the PDF's text, where its lines stand on the
// pages, and its fonts.
#include "print/PaperForm.h"
#include "application/Application.h"
#include "base/Cp936.h"

#include "PdfText.h"
#include "TempFolder.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr double kMarginPoints = 20 * 72 / 25.4;

TApplication applicationOf(std::initializer_list<std::pair<const char16_t*, QString>> values)
{
    TApplication application;
    for (const auto& [key, value] : values)
        application.SetValue(QStringView(key), value);
    return application;
}

// Every field filled, with characters outside GB2312 (喆 镕 堃 昇) among them.
TApplication filled()
{
    return applicationOf({
        {u"kySort1", u"01"_s},
        {u"kySort2", u"0111"_s},
        {u"Place", u"1375"_s},
        {u"itemLevel", u"1"_s},
        {u"kyName", u"堃昇流域环境修复技术研究"_s},
        {u"declareDept", u"镕达环保科技有限公司"_s},
        {u"lawMan", u"王喆"_s},
        {u"lawManTel", u"0512-6688 1234"_s},
        {u"unitAdd", u"苏州市工业园区星湖街328号"_s},
        {u"unitPost", u"215123"_s},
        {u"kyPrincipal", u"李镕堃"_s},
        {u"chargeDept", u"苏州市生态环境局"_s},
        {u"priMantitle", u"高级工程师"_s},
        {u"priHeadship", u"总工程师"_s},
        {u"devotion", u"150.5"_s},
        {u"applyOutlay", u"100"_s},
        {u"priPhone", u"0512-6688 5678"_s},
        {u"priEmail", u"li.rk@example.cn"_s},
        {u"fillTime", u"2026-12-01"_s},
        {u"itemInvContent", u"一、研究目标\r\n建立昇平河的修复示范。\r\n二、技术路线"_s},
        {u"referFruit", u"研究报告一份"_s},
        {u"selffina", u"50.5"_s},
        {u"cellphone", u"13912345678"_s},
        {u"schoolrecord", u"02"_s},
        {u"attach", u"申报书.doc;预算表.xls"_s},
    });
}

// What the paper shows of filled(), in the sheet's order: each caption with the first line
// of its value beside it. An empty caption: the line stands under the one before.
const std::pair<const char16_t*, const char16_t*> kShown[] = {
    {u"课题类别", u"污染防治新技术，新工艺研发类"},
    {u"", u"特征污染因子超标预警预测技术与装备研发"},
    {u"课题名称", u"堃昇流域环境修复技术研究"},
    {u"邮编", u"215123"},
    {u"申报单位", u"镕达环保科技有限公司"},
    {u"地区", u"苏州"},
    {u"单位地址", u"苏州市工业园区星湖街328号"},
    {u"主管部门", u"苏州市生态环境局"},
    {u"法定代表人", u"王喆"},
    {u"法定代表人电话", u"0512-6688 1234"},
    {u"课题负责人", u"李镕堃"},
    {u"手机", u"13912345678"},
    {u"电话", u"0512-6688 5678"},
    {u"电子邮箱", u"li.rk@example.cn"},
    {u"职务", u"总工程师"},
    {u"职称", u"高级工程师"},
    {u"学历", u"硕士"},
    {u"总投入（万元）", u"150.5"},
    {u"申请经费（万元）", u"100"},
    {u"自筹经费（万元）", u"50.5"},
    {u"填报日期", u"2026-12-01"},
    {u"项目研究内容", u"一、研究目标"},
    {u"", u"建立昇平河的修复示范。"},
    {u"", u"二、技术路线"},
    {u"提交成果", u"研究报告一份"},
    {u"附件", u"1. 申报书.doc"},
    {u"", u"2. 预算表.xls"},
};

// The first line of the page with exactly this text, from line `from` on.
std::optional<size_t> findLine(const TPdfPage& page, const QString& text, size_t from = 0)
{
    for (size_t i = from; i < page.Lines.size(); ++i)
        if (squeezed(page.Lines[i].Text) == squeezed(text))
            return i;
    return std::nullopt;
}

// The footer: the lowest line of the page and any line beside it.
double footerTop(const TPdfPage& page)
{
    double top = 0;
    for (const TPdfLine& line : page.Lines)
        if (line.Text.contains(u"共"))
            top = std::max(top, line.Top);
    return top;
}

// Every line above the footer's row.
std::vector<const TPdfLine*> bodyLines(const TPdfPage& page)
{
    const double footer = footerTop(page);
    std::vector<const TPdfLine*> body;
    for (const TPdfLine& line : page.Lines)
        if (line.Top < footer - 1)
            body.push_back(&line);
    return body;
}

// All pages' text, line by line from the top of each page, pages in order.
QString linesInOrder(const std::vector<TPdfPage>& pages)
{
    QString text;
    for (const TPdfPage& page : pages)
        for (const TPdfLine& line : page.Lines)
            text += line.Text + u'\n';
    return text;
}

QStringList matches(const QString& text, const QString& pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text))
        found << m.captured(0);
    return found;
}

// A memo of `lines` short lines "<prefix>001", "<prefix>002", ... joined by CR LF.
QString numberedLines(const QString& prefix, int lines)
{
    QStringList parts;
    for (int i = 1; i <= lines; ++i)
        parts << prefix + u"%1"_s.arg(i, 3, 10, QLatin1Char('0'));
    return parts.join(u"\r\n"_s);
}

class PaperForm : public TempFolder
{
protected:
    // The application written as a PDF, its pages read back.
    std::vector<TPdfPage> print(const TApplication& application, const TPaperStamp& stamp = {})
    {
        const QString pdf = path(u"form.pdf"_s);
        QString error;
        EXPECT_TRUE(WritePaperFormPdf(pdf, application, stamp, &error)) << error.toStdString();
        std::vector<TPdfPage> pages = pdfPages(pdf);
        EXPECT_EQ(pdfInfoPages(pdf), static_cast<int>(pages.size()));
        return pages;
    }

    QString pdf() const { return path(u"form.pdf"_s); }
};

} // namespace

TEST_F(PaperForm, ShowsEveryCaptionBesideItsValueInTheSheetsOrder)
{
    const std::vector<TPdfPage> pages = print(filled());
    ASSERT_EQ(pages.size(), 2u); // the table, then the signatures that no longer fit
    const TPdfPage& page = pages[0];
    ASSERT_FALSE(page.Lines.empty());
    EXPECT_EQ(page.Lines.front().Text, u"课题申报信息"_s);

    double previousTop = 0;
    for (const auto& [caption, value] : kShown) {
        const QString shown = QString::fromUtf16(value);
        const std::optional<size_t> valueLine = findLine(page, shown);
        ASSERT_TRUE(valueLine) << shown.toStdString();
        const double top = page.Lines[*valueLine].Top;
        EXPECT_GT(top, previousTop) << shown.toStdString() << " is out of the sheet's order";
        previousTop = top;
        if (*caption) {
            const QString title = QString::fromUtf16(caption);
            const std::optional<size_t> captionLine = findLine(page, title);
            ASSERT_TRUE(captionLine) << title.toStdString();
            EXPECT_NEAR(page.Lines[*captionLine].Top, top, 1.0)
                << title.toStdString() << " does not stand beside " << shown.toStdString();
        }
    }

    // Codes never reach the paper, nor the hidden item level.
    const QString text = squeezed(pdfText(pdf()));
    for (const char16_t* code : {u"0111", u"1375", u"项目级别", u"重点"})
        EXPECT_FALSE(text.contains(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
}

TEST_F(PaperForm, AValueThatSelectsNothingShowsItsCode)
{
    const struct
    {
        const char16_t* key;
        const char16_t* value;
        const char16_t* shown; // nullptr: the cell stays empty
    } cases[] = {
        {u"kySort2", u"0115", u"（代码“0115”无对应项）"}, // category 01 has 12 sub-categories
        {u"Place", u"9999", u"（代码“9999”无对应项）"},
        {u"schoolrecord", u"x", u"（代码“x”无对应项）"},
        {u"Place", u"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString() + "=" +
                     QString::fromUtf16(c.value).toStdString());
        TApplication application = filled();
        application.SetValue(c.key, QString::fromUtf16(c.value));
        print(application);
        const QString text = squeezed(pdfText(pdf()));
        if (c.shown) {
            EXPECT_TRUE(text.contains(squeezed(QString::fromUtf16(c.shown)))) << text.toStdString();
        } else {
            EXPECT_FALSE(text.contains(u"代码"_s)) << text.toStdString();
        }
    }
}

TEST_F(PaperForm, FooterNumbersEveryPageAndSaysWhetherItIsADraft)
{
    const QString longName = u"课题"_s.repeated(120) + u"结尾.xml"_s;
    const struct
    {
        TPaperStamp stamp;
        QStringList shown;  // on every page's footer, blanks aside
        QStringList absent; // nowhere
    } cases[] = {
        {{}, {u"草稿（未保存）"_s}, {u"文件："_s, u"保存于"_s}},
        {{u"/home/li/申报/李镕堃(镕达环保).xml"_s, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30))},
         {u"文件：李镕堃(镕达环保).xml　保存于 2026-03-05 14:07"_s},
         {u"草稿"_s, u"/home/li"_s}},
        // A name too long for the line gives way in its middle, beside the page number.
        {{longName, QDateTime(QDate(2026, 3, 5), QTime(9, 0))},
         {u"文件：课题课题"_s, u"…"_s, u"尾.xml　保存于 2026-03-05 09:00"_s},
         {u"草稿"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.join(u' ').toStdString());
        TApplication application = filled();
        application.SetValue(u"itemInvContent", numberedLines(u"行"_s, 120));
        const std::vector<TPdfPage> pages = print(application, c.stamp);
        ASSERT_GE(pages.size(), 3u);
        const int count = static_cast<int>(pages.size());
        for (int n = 1; n <= count; ++n) {
            const TPdfPage& page = pages[n - 1];
            QString footer;
            for (const TPdfLine& line : page.Lines)
                if (line.Top >= footerTop(page) - 1)
                    footer += line.Text;
            footer = squeezed(footer);
            EXPECT_TRUE(footer.contains(u"第%1页共%2页"_s.arg(n).arg(count)))
                << footer.toStdString();
            for (const QString& shown : c.shown)
                EXPECT_TRUE(footer.contains(squeezed(shown))) << footer.toStdString();
        }
        const QString text = pdfText(pdf());
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
    }
}

TEST_F(PaperForm, FontsAreEmbeddedWithTheirTextAndTheTitleIsInKai)
{
    print(filled());
    const QStringList fonts =
        QString::fromUtf8(runPoppler(u"pdffonts"_s, {pdf()})).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2) << fonts.join(u'\n').toStdString();
    bool kai = false;
    for (const QString& line : fonts.mid(2)) {
        // name type... encoding emb sub uni object generation
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "not embedded: " << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 3], u"yes"_s) << "no text map: " << line.toStdString();
        kai = kai || columns.front().contains(u"Kai"_s);
    }
    EXPECT_TRUE(kai) << fonts.join(u'\n').toStdString();
    // Common characters come back as themselves, not as look-alike radicals (工 is not ⼯).
    const QString text = pdfText(pdf());
    for (char16_t radical = 0x2E80; radical < 0x2FE0; ++radical)
        ASSERT_FALSE(text.contains(QChar(radical))) << "radical U+" << std::hex << int(radical);
    EXPECT_TRUE(text.contains(u"高级工程师"_s));
}

TEST_F(PaperForm, SignatureBlockClosesTheLastPage)
{
    const std::vector<TPdfPage> pages = print(filled());
    ASSERT_FALSE(pages.empty());
    const TPdfPage last{pages.back().Width, pages.back().Height, visualRows(pages.back())};
    // Each entry in order, each dated beside or under it.
    size_t from = 0;
    for (const char16_t* label :
         {u"课题负责人（签字）：", u"申报单位（盖章）：", u"法定代表人（签字）："}) {
        size_t at = from;
        while (at < last.Lines.size() && !last.Lines[at].Text.contains(QString::fromUtf16(label)))
            ++at;
        ASSERT_LT(at, last.Lines.size()) << QString::fromUtf16(label).toStdString();
        size_t date = at;
        while (date < last.Lines.size() &&
               !squeezed(last.Lines[date].Text).contains(u"____年____月____日"_s))
            ++date;
        ASSERT_LT(date, last.Lines.size())
            << "no date for " << QString::fromUtf16(label).toStdString();
        from = date + 1;
    }
    EXPECT_EQ(squeezed(pdfText(pdf())).count(u"____年____月____日"_s), 3);
}

// Both memos at their 2000-byte limit in many short lines: every line on paper once, in
// order, continued rows under their caption marked "（续）", no line past the body, and no
// more pages than the text needs.
TEST_F(PaperForm, LongMemosRunOverPagesWithoutLosingOrCuttingALine)
{
    TApplication application = filled();
    const QString content = numberedLines(u"甲"_s, 286);
    const QString results = numberedLines(u"乙"_s, 286);
    ASSERT_EQ(cp936::byteLength(content), 2000);
    ASSERT_EQ(cp936::byteLength(results), 2000);
    application.SetValue(u"itemInvContent", content);
    application.SetValue(u"referFruit", results);

    const std::vector<TPdfPage> pages = print(application);
    ASSERT_GE(pages.size(), 3u);

    const QString text = linesInOrder(pages);
    QStringList expected = content.split(u"\r\n"_s) + results.split(u"\r\n"_s);
    EXPECT_EQ(matches(text, u"[甲乙]\\d{3}"_s), expected);

    // Where a page ends inside a memo, the next one carries on under its caption.
    double pitch = 0;  // the memo's line pitch
    double lowest = 0; // the lowest body line of any page
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<const TPdfLine*> body = bodyLines(pages[p]);
        ASSERT_FALSE(body.empty()) << "page " << p + 1 << " holds nothing but its footer";
        const double footer = footerTop(pages[p]);
        for (const TPdfLine* line : body) {
            EXPECT_GE(line->Top, kMarginPoints - 1) << line->Text.toStdString();
            EXPECT_LT(line->Bottom, footer) << line->Text.toStdString();
            lowest = std::max(lowest, line->Bottom);
        }
        for (size_t i = 1; i < body.size() && pitch == 0; ++i)
            if (matches(body[i - 1]->Text, u"^甲\\d{3}$"_s).size() == 1 &&
                matches(body[i]->Text, u"^甲\\d{3}$"_s).size() == 1)
                pitch = body[i]->Top - body[i - 1]->Top;
        for (const TPdfLine& line : pages[p].Lines)
            EXPECT_LT(line.Bottom, pages[p].Height - kMarginPoints + 1) << line.Text.toStdString();
    }
    ASSERT_GT(pitch, 0);

    for (size_t p = 1; p < pages.size(); ++p) {
        const QStringList first = matches(linesInOrder({pages[p]}), u"[甲乙]\\d{3}"_s);
        if (first.isEmpty())
            continue;
        const bool continues = first.front() != u"甲001"_s && first.front() != u"乙001"_s;
        if (!continues)
            continue;
        const QString caption =
            first.front().startsWith(u'甲') ? u"项目研究内容（续）"_s : u"提交成果（续）"_s;
        EXPECT_TRUE(findLine(pages[p], caption)) << "page " << p + 1;
        // The page before was filled: not even one more line would have fitted, so its
        // text reaches as low as any page's and within a line and 6 mm of its footer; or
        // one line higher, where that line goes on to keep a continuation two lines long.
        double bottom = 0;
        for (const TPdfLine* line : bodyLines(pages[p - 1]))
            bottom = std::max(bottom, line->Bottom);
        EXPECT_GT(bottom, lowest - 2 * pitch) << "page " << p << " stops short";
        EXPECT_LT(footerTop(pages[p - 1]) - bottom, 2 * pitch + 6 * 72 / 25.4)
            << "page " << p << " stops short of its footer";
    }
}

// A row longer than a page: wrapped within its cell, continued, every character kept.
TEST_F(PaperForm, LongRowsWrapAndContinue)
{
    const QString unbroken = u"甲乙丙丁戊己庚辛壬癸"_s.repeated(100);
    QStringList names;
    for (int i = 1; i <= 150; ++i)
        names << u"f%1.doc"_s.arg(i, 3, 10, QLatin1Char('0'));
    const struct
    {
        const char16_t* key;
        QString value;
        QString kept;    // the characters that must all come back, in order
        QString caption; // the continued row's caption
    } cases[] = {
        {u"itemInvContent", unbroken, u"[甲乙丙丁戊己庚辛壬癸]"_s, u"项目研究内容（续）"_s},
        {u"referFruit", u"W"_s.repeated(2000), u"W"_s, u"提交成果（续）"_s},
        {u"attach", names.join(u';'), u"\\d+\\. ?f\\d{3}\\.doc"_s, u"附件（续）"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        TApplication application = filled();
        application.SetValue(c.key, c.value);
        const std::vector<TPdfPage> pages = print(application);
        ASSERT_GE(pages.size(), 2u);
        const QStringList found = matches(squeezed(linesInOrder(pages)), c.kept);
        if (c.key == QStringView(u"attach")) {
            ASSERT_EQ(found.size(), names.size());
            for (qsizetype i = 0; i < names.size(); ++i)
                EXPECT_EQ(found[i], u"%1.%2"_s.arg(i + 1).arg(names[i]));
        } else {
            EXPECT_EQ(found.join(QString()), c.value);
        }
        bool continued = false;
        for (const TPdfPage& page : pages)
            continued = continued || findLine(page, c.caption);
        EXPECT_TRUE(continued);
        for (const TPdfPage& page : pages)
            for (const TPdfLine& line : page.Lines)
                EXPECT_LT(line.Bottom, page.Height - kMarginPoints + 1) << line.Text.toStdString();
    }
}

// The signature block, with room for a seal, does not fit under the table: it takes the
// second page whole.
TEST_F(PaperForm, AnEmptyApplicationIsAPageOfCaptionsAndAPageToSign)
{
    const std::vector<TPdfPage> pages = print(TApplication());
    ASSERT_EQ(pages.size(), 2u);
    const QString text = squeezed(pdfText(pdf()));
    for (const char16_t* caption : {u"课题类别", u"课题名称", u"自筹经费（万元）", u"提交成果",
                                    u"附件", u"法定代表人（签字）：", u"第1页共2页"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(caption)))
            << QString::fromUtf16(caption).toStdString();
}

TEST_F(PaperForm, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    const struct
    {
        QString target;
        QString leftBehind; // what must still be there, unchanged
    } cases[] = {
        {path(u"missing/form.pdf"_s), path(u"missing"_s)}, {dir.path(), QString()}, // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        QString error;
        EXPECT_FALSE(WritePaperFormPdf(c.target, filled(), {}, &error));
        EXPECT_FALSE(error.isEmpty());
        if (!c.leftBehind.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.leftBehind));
        }
    }
    EXPECT_TRUE(entries().isEmpty()) << entries().join(u' ').toStdString();
}
