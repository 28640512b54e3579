#include "XlsxOutput.h"

#include "CsvOutput.h"

#include "base/SystemReason.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include <xlsxwriter.h>

namespace {

// A cell holds at most 32767 characters.
constexpr qsizetype kLongestCell = 32767;
constexpr int kWidestColumn = 60;

// A cell breaks its lines at LF, as Excel's own Alt+Enter does: a memo's CR LF (or a lone
// CR) would otherwise be stored as an escaped CR that other readers show as "_x000D_".
QByteArray cellText(const QString& value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.size() <= kLongestCell)
        return text.toUtf8();
    qsizetype cut = kLongestCell - 1;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return (text.first(cut) + u'…').toUtf8();
}

class Sheet
{
public:
    Sheet(lxw_workbook* book, lxw_worksheet* sheet, lxw_format* bold, lxw_format* date)
        : FBook(book), FSheet(sheet), FBold(bold), FDate(date)
    {
    }

    void head(const QStringList& titles)
    {
        for (qsizetype c = 0; c < titles.size(); ++c)
            put(0, c, titles[c], FBold);
        worksheet_freeze_panes(FSheet, 1, 0);
    }

    void text(lxw_row_t row, qsizetype column, const QString& value)
    {
        put(row, column, value, nullptr);
    }

    void cell(lxw_row_t row, qsizetype column, const TCell& value)
    {
        const auto col = lxw_col_t(column);
        if (value.Type == TCell::Number) {
            check(worksheet_write_number(FSheet, row, col, value.Amount, nullptr));
            widen(column, int(value.Value.trimmed().size()));
        } else if (value.Type == TCell::Date) {
            lxw_datetime day = {value.Day.year(), value.Day.month(), value.Day.day(), 0, 0, 0};
            check(worksheet_write_datetime(FSheet, row, col, &day, FDate));
            widen(column, 10);
        } else {
            text(row, column, value.Value);
        }
    }

    void fitColumns()
    {
        for (size_t c = 0; c < FWidths.size(); ++c)
            worksheet_set_column(FSheet, lxw_col_t(c), lxw_col_t(c),
                                 std::min(FWidths[c], kWidestColumn) + 2, nullptr);
    }

    lxw_error FError = LXW_NO_ERROR;

private:
    void put(lxw_row_t row, qsizetype column, const QString& value, lxw_format* format)
    {
        if (value.isEmpty() && !format)
            return;
        check(worksheet_write_string(FSheet, row, lxw_col_t(column), cellText(value).constData(),
                                     format));
        widen(column, DisplayWidth(value));
    }

    void widen(qsizetype column, int width)
    {
        if (FWidths.size() <= size_t(column))
            FWidths.resize(size_t(column) + 1, 0);
        FWidths[size_t(column)] = std::max(FWidths[size_t(column)], width);
    }

    void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR && FError == LXW_NO_ERROR)
            FError = error;
    }

    lxw_workbook* FBook;
    lxw_worksheet* FSheet;
    lxw_format* FBold;
    lxw_format* FDate;
    std::vector<int> FWidths;
};

} // namespace

int DisplayWidth(const QString& text)
{
    int widest = 0;
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c == u'\n') {
            widest = std::max(widest, width);
            width = 0;
        } else if (c >= 0x20) {
            // The wide ranges: CJK, Hangul, full-width forms and the planes above.
            const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                              (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                              (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                              (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
            width += wide ? 2 : 1;
        }
    }
    return std::max(widest, width);
}

bool WriteWorkbook(const QString& path, const QStringList& head,
                   const std::vector<std::vector<TCell>>& rows,
                   const std::vector<TFindingRow>& findings, QString* error)
{
    // The library writes to a name of its own: the workbook is made aside, then put in place
    // whole.
    QTemporaryDir aside;
    if (!aside.isValid()) {
        *error = SystemReasonOf(aside.errorString());
        return false;
    }
    const QString made = aside.filePath(QStringLiteral("summary.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(made).constData());
    if (!book) {
        *error = QStringLiteral("无法创建工作簿");
        return false;
    }
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");

    Sheet summary(book, workbook_add_worksheet(book, "汇总"), bold, date);
    summary.head(head);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            summary.cell(lxw_row_t(r + 1), qsizetype(c), rows[r][c]);
    summary.fitColumns();

    Sheet listed(book, workbook_add_worksheet(book, "问题"), bold, date);
    listed.head({QStringLiteral("文件"), QStringLiteral("字段"), QStringLiteral("问题"),
                 QStringLiteral("级别")});
    for (size_t r = 0; r < findings.size(); ++r) {
        const TFindingRow& finding = findings[r];
        const auto row = lxw_row_t(r + 1);
        listed.text(row, 0, finding.File);
        listed.text(row, 1, finding.Field);
        listed.text(row, 2, finding.Text);
        listed.text(row, 3, finding.Level);
    }
    listed.fitColumns();

    const lxw_error closed = workbook_close(book);
    for (lxw_error e : {summary.FError, listed.FError, closed}) {
        if (e != LXW_NO_ERROR) {
            *error = QString::fromUtf8(lxw_strerror(e));
            return false;
        }
    }
    QFile file(made);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = FileErrorReason(file, errno);
        return false;
    }
    return WriteFileWhole(path, file.readAll(), error);
}
