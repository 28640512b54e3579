/*
 * Builds a two-sheet workbook from the summary table and the findings and hands back its bytes; it
 * also recognises such a workbook on disk and measures text in spreadsheet columns. MakeWorkbook
 * fills both sheets through Sheet into a temporary file, closes the workbook and reads the file
 * back. A failed write does not stop the filling: each Sheet keeps its first error, and these are
 * judged together with the result of the close. Column widths gather while cells are written, so
 * fitColumns comes after the last cell and before the close.
 */
#include "XlsxOutput.h"

#include "base/SystemReason.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include <xlsxwriter.h>

namespace {

// A cell holds at most 32767 characters.
constexpr qsizetype kLongestCell = 32767;
// In display columns, before the margin that fitColumns adds; longer texts do not stretch a column
// further.
constexpr int kWidestColumn = 60;

// A cell breaks its lines at LF, as Excel's own Alt+Enter does: a memo's CR LF (or a lone
// CR) would otherwise be stored as an escaped CR that other readers show as "_x000D_".
QByteArray cellText(const QString& value)
{
    // CR LF has to be replaced before the lone CR, or each pair would turn into two line breaks.
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.size() <= kLongestCell)
        return text.toUtf8();
    // One place is kept for the ellipsis: 32766 UTF-16 units and the mark make 32767. When the
    // last kept unit is the first half of a surrogate pair it is dropped too, since half a pair is
    // no valid character in UTF-8.
    qsizetype cut = kLongestCell - 1;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return (text.first(cut) + u'…').toUtf8();
}

// libxlsxwriter's reasons are English: the usual ones in the user's words.
QString workbookFailure(lxw_error error, int systemError)
{
    // Only the group of file and zip errors uses systemError; for the other codes errno need not
    // have anything to do with the failure.
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足，工作簿无法生成");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("工作簿无法在临时文件夹中生成：%1")
            .arg(SystemReasonText(systemError));
    default:
        return QStringLiteral("工作簿无法生成：libxlsxwriter 错误 %1").arg(int(error));
    }
}

// libxlsxwriter prints its own lines, in English, to standard error; the tool tells the
// reason itself. Standard error goes to /dev/null while the workbook is made (on one thread:
// the checks are over by then).
class TQuietStandardError
{
public:
    TQuietStandardError()
    {
        // Text already buffered must leave before the descriptor is switched, or it would end up
        // in /dev/null with the library's lines.
        std::fflush(stderr);
        FSaved = ::dup(STDERR_FILENO);
        if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~TQuietStandardError()
    {
        // The mirror of the flush in the constructor: what the library left in the buffer goes to
        // /dev/null before the saved descriptor is put back.
        std::fflush(stderr);
        if (FSaved >= 0) {
            ::dup2(FSaved, STDERR_FILENO);
            ::close(FSaved);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    TQuietStandardError(const TQuietStandardError&) = delete;
    TQuietStandardError& operator=(const TQuietStandardError&) = delete;

private:
    int FSaved = -1;
};

// Writes one worksheet and remembers the widest text of each column and the first error. The
// worksheet and the formats belong to the workbook, so nothing may be written through this class
// after workbook_close, though FError can still be read.
class Sheet
{
public:
    Sheet(lxw_workbook* book, lxw_worksheet* sheet, lxw_format* bold, lxw_format* date,
          lxw_format* amount)
        : FBook(book), FSheet(sheet), FBold(bold), FDate(date), FAmount(amount)
    {
    }

    // The head row, frozen with the first columns; a filter over rows of the table; printed
    // landscape on A4, one page wide, the head on every page.
    void head(const QStringList& titles, lxw_row_t rows, int frozenColumns)
    {
        for (qsizetype c = 0; c < titles.size(); ++c)
            put(0, c, titles[c], FBold);
        worksheet_freeze_panes(FSheet, 1, lxw_col_t(std::max(frozenColumns, 0)));
        // The head is row 0, so the number of data rows is also the index of the last one: with 3
        // rows the filter covers rows 0 to 3.
        if (!titles.isEmpty())
            check(worksheet_autofilter(FSheet, 0, 0, rows, lxw_col_t(titles.size() - 1)));
        worksheet_set_landscape(FSheet);
        worksheet_set_paper(FSheet, 9); // A4
        // One page wide; the 0 leaves the number of pages downwards open.
        worksheet_fit_to_pages(FSheet, 1, 0);
        check(worksheet_repeat_rows(FSheet, 0, 0));
    }

    void text(lxw_row_t row, qsizetype column, const QString& value)
    {
        put(row, column, value, nullptr);
    }

    void cell(lxw_row_t row, qsizetype column, const TCell& value)
    {
        const auto col = lxw_col_t(column);
        if (value.Type == TCell::Number) {
            const bool amount = value.Money;
            check(
                worksheet_write_number(FSheet, row, col, value.Amount, amount ? FAmount : nullptr));
            // Measured as the format shows it, not as the text was entered: 12.5 appears as 12.50
            // and takes five columns.
            widen(column, amount ? int(QString::number(value.Amount, 'f', 2).size())
                                 : int(value.Value.trimmed().size()));
        } else if (value.Type == TCell::Date) {
            lxw_datetime day = {value.Day.year(), value.Day.month(), value.Day.day(), 0, 0, 0};
            check(worksheet_write_datetime(FSheet, row, col, &day, FDate));
            // The date format yyyy-mm-dd always fills ten columns for a four-digit year.
            widen(column, 10);
        } else {
            text(row, column, value.Value);
        }
    }

    void fitColumns()
    {
        // Two columns of margin are added after the cap, so the widest column is set to 62.
        for (size_t c = 0; c < FWidths.size(); ++c)
            worksheet_set_column(FSheet, lxw_col_t(c), lxw_col_t(c),
                                 std::min(FWidths[c], kWidestColumn) + 2, nullptr);
    }

    lxw_error FError = LXW_NO_ERROR;

private:
    void put(lxw_row_t row, qsizetype column, const QString& value, lxw_format* format)
    {
        // An empty text without a format leaves the cell unwritten and the width alone. With a
        // format, as in the head row, the call still goes through so that the cell gets its
        // format.
        if (value.isEmpty() && !format)
            return;
        check(worksheet_write_string(FSheet, row, lxw_col_t(column), cellText(value).constData(),
                                     format));
        widen(column, DisplayWidth(value));
    }

    void widen(qsizetype column, int width)
    {
        // Columns are added as they are first written, starting at width 0; columns never reached
        // keep the sheet's default width unless a later one was written.
        if (FWidths.size() <= size_t(column))
            FWidths.resize(size_t(column) + 1, 0);
        FWidths[size_t(column)] = std::max(FWidths[size_t(column)], width);
    }

    void check(lxw_error error)
    {
        // Later errors are often consequences of the first, so only the first is kept.
        if (error != LXW_NO_ERROR && FError == LXW_NO_ERROR)
            FError = error;
    }

    lxw_workbook* FBook;
    lxw_worksheet* FSheet;
    lxw_format* FBold;
    lxw_format* FDate;
    lxw_format* FAmount;
    std::vector<int> FWidths;
};

} // namespace

// Counts columns line by line and returns the widest line. For "课题A", a line feed and "名称" the
// lines take 5 and 4 columns, so the result is 5. Other control characters count nothing, so the
// CR of a CR LF does not matter here.
int DisplayWidth(const QString& text)
{
    int widest = 0;
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined into one code point and its second half skipped, so it is
        // counted once; an unpaired half is counted as it stands.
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
    // The last line has no line feed behind it to compare it, so it is compared here.
    return std::max(widest, width);
}

QStringList FindingsHead()
{
    return {QStringLiteral("文件"), QStringLiteral("课题名称"), QStringLiteral("课题负责人"),
            QStringLiteral("手机"), QStringLiteral("字段"),     QStringLiteral("问题"),
            QStringLiteral("级别")};
}

bool MakeWorkbook(const QStringList& head, const std::vector<std::vector<TCell>>& rows,
                  int frozenColumns, const std::vector<TFindingRow>& findings, QByteArray* bytes,
                  QString* error)
{
    // The library writes to a file of its name: the workbook is made aside, then read.
    QTemporaryDir aside;
    if (!aside.isValid()) {
        *error = SystemReasonOf(aside.errorString());
        return false;
    }
    const QString made = aside.filePath(QStringLiteral("summary.xlsx"));
    // Lives until the function returns, on the error paths too, so failures are handed back in
    // error and not printed here.
    const TQuietStandardError quiet;
    lxw_workbook* book = workbook_new(QFile::encodeName(made).constData());
    if (!book) {
        *error = QStringLiteral("无法创建工作簿");
        return false;
    }
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "0.00");

    Sheet summary(book, workbook_add_worksheet(book, "汇总"), bold, date, amount);
    summary.head(head, lxw_row_t(rows.size()), frozenColumns);
    // Rows shift by one because the head has row 0.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            summary.cell(lxw_row_t(r + 1), qsizetype(c), rows[r][c]);
    summary.fitColumns();

    Sheet listed(book, workbook_add_worksheet(book, "问题"), bold, date, amount);
    listed.head(FindingsHead(), lxw_row_t(findings.size()), 1);
    for (size_t r = 0; r < findings.size(); ++r) {
        const TFindingRow& finding = findings[r];
        const auto row = lxw_row_t(r + 1);
        qsizetype column = 0;
        for (const QString* text : {&finding.File, &finding.Project, &finding.Leader,
                                    &finding.Mobile, &finding.Field, &finding.Text, &finding.Level})
            listed.text(row, column++, *text);
    }
    listed.fitColumns();

    // Writes the file and frees the workbook with its sheets and formats, so this must come after
    // the last cell and before the file is read.
    const lxw_error closed = workbook_close(book);
    // Taken at once, before another call can change errno.
    const int closeError = errno;
    // Errors from filling the sheets come before the one from closing, so the earliest cause is
    // the one told.
    for (lxw_error e : {summary.FError, listed.FError, closed}) {
        if (e != LXW_NO_ERROR) {
            *error = workbookFailure(e, closeError);
            return false;
        }
    }
    QFile file(made);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = FileErrorReason(file, errno);
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = FileErrorReason(file, errno);
        return false;
    }
    return true;
}

// Looks into the zip container for the workbook part and searches it for the sheet name. A file
// that does not open as a zip archive, or has no such part, gives false.
bool IsSummaryWorkbook(const QByteArray& path)
{
    archive* zip = archive_read_new();
    archive_read_support_format_zip(zip);
    bool summary = false;
    if (archive_read_open_filename(zip, path.constData(), 64 * 1024) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
            if (std::strcmp(archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "",
                            "xl/workbook.xml") != 0)
                continue;
            // The sheets' names, a few hundred bytes; a workbook's list is never large.
            QByteArray xml(1 << 20, '\0');
            // Reads at most 1 MiB; the buffer is then cut to the bytes received, so its zero
            // filling is not searched.
            const la_ssize_t n = archive_read_data(zip, xml.data(), size_t(xml.size()));
            if (n > 0) {
                xml.resize(n);
                // The quotes are part of the search, so the whole attribute must match: a sheet
                // called "汇总表" does not count.
                summary = xml.contains("name=\"\xE6\xB1\x87\xE6\x80\xBB\""); // 汇总
            }
            break;
        }
    }
    archive_read_free(zip);
    return summary;
}
