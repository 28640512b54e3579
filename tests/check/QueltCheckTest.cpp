// quelt-check run as the office runs it, over a small tree of received applications:
// the report, the CSV read back with Python's csv, the workbook with openpyxl, exit codes.
#include "CheckProcess.h"
#include "check/Archive.h"
#include "check/Findings.h"
#include "check/XlsxOutput.h"

#include "QtPrinters.h"
#include "document/UnitXML.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Also the default working folder of run(), so the tests can pass relative paths and the report
// shows them starting with "received/".
const QString kData = QStringLiteral(QUELT_TEST_DATA "/check");

using CheckRun = checkprocess::Run;

// A run that does not start, crashes or takes over five minutes comes back with exit code -1 and
// empty texts, so a comparison with any expected exit code fails.
CheckRun run(const QStringList& arguments, const QString& folder = kData,
             const QString& program = QStringLiteral(QUELT_CHECK))
{
    return checkprocess::run(arguments, folder, QProcessEnvironment::systemEnvironment(), program);
}

// The script prints the table as JSON on standard output, and kind selects how it reads the file
// ("csv" or "xlsx"). On failure the expectations record it and the returned object is empty, so
// callers check that there are rows before they index them.
QJsonObject readTable(const QString& kind, const QString& file)
{
    QProcess python;
    python.start(QStringLiteral(QUELT_PYTHON), {QStringLiteral(QUELT_READ_TABLE), kind, file});
    EXPECT_TRUE(python.waitForFinished(60000));
    // Fetched before the exit code is checked, so that a failing script's own message appears in
    // the test output.
    const QByteArray err = python.readAllStandardError();
    EXPECT_EQ(python.exitCode(), 0) << err.toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// What the tree's applications must give: path below received/ -> [field, level] per
// finding, null for other XML (skipped), or the reason an entry that yields no application
// is skipped with.
QJsonObject expectedFindings()
{
    QFile file(kData + u"/expected.json"_s);
    // The function returns a value, so this cannot be an ASSERT. Without the file the result is an
    // empty object, and the size comparisons in the callers fail as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// One path of the report. The count is taken from the entry's head line and the findings from the
// lines below it, so a test can hold each of them against the expected list separately.
struct Reported
{
    QString verdict; // 通过, 警告, 有问题, 跳过
    QString reason;  // why it was skipped
    // Problems and warnings added up; zero for an entry that passed.
    qsizetype count = 0;
    QList<std::pair<QString, QString>> findings; // level, text
};

// The report's lines by path, and its closing line.
std::map<QString, Reported> parseReport(const QString& out, QString* closing)
{
    // Entries of a std::map stay where they are when others are inserted, so the pointer kept
    // below remains valid while the map grows.
    std::map<QString, Reported> byPath;
    // The entry that indented lines belong to; null before the first path and after the totals.
    Reported* current = nullptr;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"    "_s)) {
            // A finding line with no path above it is an error in the report itself. The check
            // after it keeps the parser from using a null pointer.
            EXPECT_NE(current, nullptr) << line.toStdString();
            // In "    问题  课题名称：…" the level is the two characters at 4 and the text starts at 8,
            // after two more blanks.
            if (current)
                current->findings.append({line.mid(4, 2), line.mid(8)});
            continue;
        }
        // The caller's string doubles as the mark that the totals were seen, so it must be empty
        // when parsing starts.
        if (line.startsWith(u"共 "_s)) {
            *closing = line;
            current = nullptr;
            continue;
        }
        // Skipping is needed: the heading of that list has no double blank and would fail the
        // check below, and a repeated path would replace its entry with one that has no findings.
        if (!closing->isEmpty())
            continue; // the applications with a problem, again after the totals
        // Tells of a written table and gives no verdict on a path, so it must not be parsed as an
        // entry.
        if (line.startsWith(u"汇总表已写入"_s))
            continue;
        // Two blanks divide the head from the path. Single blanks occur on both sides, as in "有问题
        // 1" and "01 合格", so splitting at one blank would cut in the wrong place.
        const qsizetype gap = line.indexOf(u"  "_s);
        EXPECT_GT(gap, 0) << line.toStdString();
        // "有问题 1，警告 2": problems and warnings counted apart.
        const QStringList head = line.left(gap).split(u' ');
        QString path = line.mid(gap + 2);
        Reported reported;
        reported.verdict = head[0];
        // "有问题 1，警告 2" splits at blanks into "有问题", "1，警告" and "2". From the second piece on, the
        // part before the comma is read as a number, giving 1 + 2 = 3.
        for (qsizetype i = 1; i < head.size(); ++i)
            reported.count += head[i].split(u'，').first().toInt();
        // The reason stands in the last pair of full-width brackets. The search runs from the end
        // because folder and file names contain such brackets too, as in "张三（江苏省环境科学研究院）".
        if (reported.verdict == u"跳过"_s) {
            const qsizetype why = path.lastIndexOf(u'（');
            reported.reason = path.mid(why + 1).chopped(1);
            path.truncate(why);
        }
        // Points at the copy inside the map, not at the local, so that the finding lines that
        // follow are stored with the entry.
        current = &(byPath[path] = reported);
    }
    return byPath;
}

// A single problem outweighs any number of warnings; the verdict is a warning when there are
// findings but no problem among them, and a pass when there are none. Each finding is a [field,
// level] pair.
QString verdictOf(const QJsonArray& findings)
{
    bool problem = false;
    for (const QJsonValue& f : findings)
        problem = problem || f.toArray()[1].toString() == u"问题"_s;
    return problem ? u"有问题"_s : findings.isEmpty() ? u"通过"_s : u"警告"_s;
}

// The stored values of an application of the tree: from its file, or from its archive.
std::map<QString, QString> storedValues(const QString& relative)
{
    const QString file = kData + u"/received/"_s + relative;
    TOperateXML document;
    // Stays -1 for an application that lies in a plain folder.
    qsizetype zip = -1;
    QString ending;
    // The slash belongs to the ending, so a match means that the path goes on inside an archive.
    // "13 压缩包/赵六（苏州科技大学）.zip/…" is cut after ".zip" to get the file to open, and the rest is the
    // name to look for inside.
    for (const QString& e : {u".zip/"_s, u".7z/"_s, u".tar.gz/"_s, u".rar/"_s})
        if (relative.indexOf(e) > 0)
            zip = relative.indexOf(e), ending = e;
    if (zip > 0) {
        QString error;
        TArchive::Failure failure;
        // The result is null when the archive does not open. The loop below tests for that, since
        // the failed expectation does not end the function.
        const auto archive = TArchive::OpenFile(
            QFile::encodeName(kData + u"/received/"_s + relative.left(zip + ending.size() - 1)),
            &error, &failure);
        EXPECT_TRUE(archive) << error.toStdString();
        const QString inside = relative.mid(zip + ending.size());
        TArchive::Header header;
        bool found = false;
        // Walks the entries in order until the wanted one has been loaded, or until there is no
        // next entry, in which case found is still false and the expectation after the loop
        // reports the name.
        while (!found && archive && archive->Next(&header, &error)) {
            // Names stored with backslashes are compared as if they had slashes, because the
            // expected paths use slashes.
            if (QString(header.Name).replace(u'\\', u'/') != inside)
                continue;
            QByteArray bytes;
            EXPECT_TRUE(archive->Read(1 << 20, &bytes, &error));
            found = document.LoadFromBytes(bytes, file);
            EXPECT_TRUE(found) << document.ErrorText().toStdString();
        }
        EXPECT_TRUE(found) << inside.toStdString();
    } else {
        EXPECT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    }
    std::map<QString, QString> values;
    // A key that occurs more than once keeps its last value.
    for (qsizetype i = 0; i < document.Records().Count(); ++i)
        values[document.Records().Items(i).Key] = document.Records().Items(i).Value;
    return values;
}

// A CSV text cell as the spreadsheet shows it: without the "'" put before formula starts.
QString unguarded(const QString& cell)
{
    // The "'" is taken off only in front of a character that could start a formula: "'--请选择--"
    // becomes "--请选择--", while "'abc" is left as it is. A lone "'" stays too.
    if (cell.size() > 1 && cell[0] == u'\'' && QStringView(u"=+-@\t\r"_s).contains(cell[1]))
        return cell.mid(1);
    return cell;
}

// The order matters: cells are matched to titles by position, in the CSV and in the workbook. A
// column that is added or moved in the program has to be changed here at the same place.
const QStringList kHead = {u"文件夹"_s,         u"文件"_s,         u"结果"_s,       u"问题数"_s,
                           u"问题"_s,           u"课题类别"_s,     u"课题子类别"_s, u"地区"_s,
                           u"项目级别"_s,       u"课题名称"_s,     u"申报单位"_s,   u"法定代表人"_s,
                           u"法定代表人电话"_s, u"单位地址"_s,     u"邮编"_s,       u"课题负责人"_s,
                           u"主管部门"_s,       u"职称"_s,         u"职务"_s,       u"总投入"_s,
                           u"申请经费"_s,       u"自筹经费"_s,     u"电话"_s,       u"电子邮箱"_s,
                           u"填报日期"_s,       u"项目研究内容"_s, u"提交成果"_s,   u"手机"_s,
                           u"学历"_s,           u"附件"_s,         u"附件数"_s};

// Columns of the table that hold a key's stored text as it is.
const std::map<QString, QString> kStoredColumns = {
    {u"课题名称"_s, u"kyName"_s},        {u"申报单位"_s, u"declareDept"_s},
    {u"法定代表人"_s, u"lawMan"_s},      {u"法定代表人电话"_s, u"lawManTel"_s},
    {u"单位地址"_s, u"unitAdd"_s},       {u"邮编"_s, u"unitPost"_s},
    {u"课题负责人"_s, u"kyPrincipal"_s}, {u"主管部门"_s, u"chargeDept"_s},
    {u"职称"_s, u"priMantitle"_s},       {u"职务"_s, u"priHeadship"_s},
    {u"总投入"_s, u"devotion"_s},        {u"申请经费"_s, u"applyOutlay"_s},
    {u"电话"_s, u"priPhone"_s},          {u"电子邮箱"_s, u"priEmail"_s},
    {u"填报日期"_s, u"fillTime"_s},      {u"项目研究内容"_s, u"itemInvContent"_s},
    {u"提交成果"_s, u"referFruit"_s},    {u"自筹经费"_s, u"selffina"_s},
    {u"手机"_s, u"cellphone"_s},
};

// Each test gets a new fixture and with it an empty temporary folder of its own, which is removed
// at the end together with the tables and copies made there.
class Received : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return FOut.filePath(name); }
    QTemporaryDir FOut;
};

// Copies the tree below a temporary folder, n times over.
void copyTree(const QString& to, int times)
{
    // Gives copy000, copy001 and so on. The target does not exist yet, so cp makes it the copy
    // itself instead of putting a received folder inside it.
    for (int i = 0; i < times; ++i) {
        const QString target = QStringLiteral("%1/copy%2").arg(to).arg(i, 3, 10, QChar(u'0'));
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, kData + u"/received"_s, target}), 0);
    }
}

} // namespace

// Runs the whole tree and holds the report against expected.json entry by entry, then rebuilds the
// totals line from what was counted on the way.
TEST_F(Received, ReportListsEveryFindingOfEveryApplication)
{
    const CheckRun result = run({u"received"_s});
    ASSERT_EQ(result.exitCode, 1) << result.err.toStdString();
    QString closing;
    const std::map<QString, Reported> report = parseReport(result.out, &closing);
    const QJsonObject expected = expectedFindings();
    // Together with the lookup of every expected path below, equal sizes mean that the report
    // lists no path beyond the expected ones.
    EXPECT_EQ(report.size(), size_t(expected.size()));
    // Counted from entries already compared, so the totals line is checked against the tree and
    // not against itself.
    int passed = 0, warned = 0, failed = 0, skipped = 0, entries = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString shown = u"received/"_s + it.key();
        SCOPED_TRACE(shown.toStdString());
        const auto found = report.find(shown);
        ASSERT_NE(found, report.end()) << result.out.toStdString();
        const Reported& reported = found->second;
        // Null stands for XML that is no application, and a string for an entry skipped with that
        // reason. The two are counted apart because the totals line names them apart.
        if (it.value().isNull() || it.value().isString()) {
            EXPECT_EQ(reported.verdict, u"跳过"_s);
            EXPECT_EQ(reported.reason,
                      it.value().isNull() ? u"不是申报文件"_s : it.value().toString());
            ++(it.value().isNull() ? skipped : entries);
            continue;
        }
        const QJsonArray findings = it.value().toArray();
        EXPECT_EQ(reported.verdict, verdictOf(findings));
        EXPECT_EQ(reported.count, findings.size());
        // Stops the test on a mismatch, as the loop below indexes both lists with one counter.
        // Findings must therefore also come in the order expected.json gives them.
        ASSERT_EQ(reported.findings.size(), findings.size());
        for (qsizetype i = 0; i < findings.size(); ++i) {
            const QJsonArray f = findings[i].toArray();
            EXPECT_EQ(reported.findings[i].first, f[1].toString());
            // Only the field and the level are compared here, not the rest of the wording, so the
            // expected file need not change with a message.
            EXPECT_TRUE(reported.findings[i].second.startsWith(f[0].toString() + u'：'))
                << reported.findings[i].second.toStdString();
        }
        (reported.verdict == u"通过"_s   ? passed
         : reported.verdict == u"警告"_s ? warned
                                         : failed)++;
    }
    // The number of applications is the sum of the three verdicts; skipped entries are not part of
    // it and follow in their two groups.
    EXPECT_EQ(closing,
              QStringLiteral(
                  "共 %1 份申报：通过 %2 份，警告 %3 份，有问题 %4 份；跳过 %5 个其他 XML 文件；"
                  "另跳过 %6 项。")
                  .arg(passed + warned + failed)
                  .arg(passed)
                  .arg(warned)
                  .arg(failed)
                  .arg(skipped)
                  .arg(entries));
    // Decoded GBK names of the archive, with its attachments found.
    EXPECT_TRUE(result.out.contains(
        u"通过  received/13 压缩包/赵六（苏州科技大学）.zip/赵六（苏州科技大学）/赵六（苏州科技大学）.xml\n"_s));
    // Problems in the applications belong to standard output. Although the exit code is 1, nothing
    // may be written to standard error here.
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
}

// Compares each row with three sources: the expected findings, the report of the same run, and the
// values read straight from the application's file or archive.
TEST_F(Received, CsvHoldsWhatEachApplicationHolds)
{
    const CheckRun result = run({u"--csv"_s, path(u"summary.csv"_s), u"received"_s});
    ASSERT_EQ(result.exitCode, 1) << result.err.toStdString();
    const QJsonObject csv = readTable(u"csv"_s, path(u"summary.csv"_s));
    // The byte order mark lets Excel read the file as UTF-8; without it Chinese text may be taken
    // for another code page. RFC 4180 ends its lines with CRLF.
    EXPECT_TRUE(csv[u"bom"_s].toBool());
    EXPECT_TRUE(csv[u"crlf"_s].toBool());
    const QJsonArray rows = csv[u"rows"_s].toArray();
    ASSERT_FALSE(rows.isEmpty());
    QStringList head;
    for (const QJsonValue& v : rows[0].toArray())
        head << v.toString();
    EXPECT_EQ(head, kHead);

    QString closing;
    const std::map<QString, Reported> report = parseReport(result.out, &closing);
    const QJsonObject expected = expectedFindings();
    // XML that is no application gets no row, whereas an entry skipped for a reason does. The head
    // row is added in the comparison below.
    qsizetype rowsExpected = 0; // applications, and entries skipped for a reason
    for (const QJsonValue& value : expected)
        rowsExpected += value.isNull() ? 0 : 1;
    ASSERT_EQ(rows.size(), rowsExpected + 1);

    std::map<QString, std::map<QString, QString>> byFile; // every row, by column
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        ASSERT_EQ(row.size(), kHead.size());
        std::map<QString, QString> cells;
        for (qsizetype c = 0; c < row.size(); ++c)
            cells[kHead[c]] = row[c].toString();
        // Folder and file joined, less "received/", give the key under which expected.json holds
        // the entry.
        const QString relative =
            (cells[u"文件夹"_s] + u'/' + cells[u"文件"_s]).mid(QStringLiteral("received/").size());
        SCOPED_TRACE(relative.toStdString());
        ASSERT_TRUE(expected.contains(relative));
        // A row for a skipped entry carries its reason in the findings column and has no stored
        // values to compare.
        if (expected[relative].isString()) {
            EXPECT_EQ(cells[u"结果"_s], u"跳过"_s);
            EXPECT_EQ(cells[u"问题"_s], expected[relative].toString());
            continue;
        }
        const QJsonArray findings = expected[relative].toArray();
        EXPECT_EQ(cells[u"结果"_s], verdictOf(findings));
        EXPECT_EQ(cells[u"问题数"_s].toInt(), findings.size());
        // The cell holds the same texts as the report, in the same order, joined with "；" and
        // without their levels.
        QStringList texts;
        for (const auto& [level, text] : report.at(u"received/"_s + relative).findings)
            texts << text;
        EXPECT_EQ(cells[u"问题"_s], texts.join(u'；'));

        if (relative.contains(u"损坏"_s))
            continue; // a damaged file holds only part of its values, or none
        // Read with the document class and not through quelt-check, so the cells are compared with
        // what the file stores. A key the file lacks makes at() throw, which fails the test.
        const std::map<QString, QString> stored = storedValues(relative);
        for (const auto& [column, key] : kStoredColumns)
            EXPECT_EQ(unguarded(cells[column]), stored.at(key)) << column.toStdString();
        // Empty parts are dropped on both sides of the comparison: ";a.doc;b.pdf" has to show as
        // "a.doc；b.pdf" with a count of 2.
        EXPECT_EQ(cells[u"附件"_s],
                  stored.at(u"attach"_s).split(u';', Qt::SkipEmptyParts).join(u'；'));
        EXPECT_EQ(cells[u"附件数"_s].toInt(),
                  stored.at(u"attach"_s).split(u';', Qt::SkipEmptyParts).size());
        // Only rows that got past the skipped and damaged ones are stored, so the lookups by name
        // below work for those applications alone.
        byFile[relative] = cells;
    }

    // Coded values as their titles.
    const auto& zhang =
        byFile.at(u"01 合格/张三（江苏省环境科学研究院）/张三（江苏省环境科学研究院）.xml"_s);
    // The file stores codes such as 01; the table has to show the title the code selects.
    EXPECT_EQ(zhang.at(u"课题类别"_s), u"污染防治新技术，新工艺研发类"_s);
    EXPECT_EQ(zhang.at(u"课题子类别"_s), u"非电行业烟气的高效脱硫技术与装备研发"_s);
    EXPECT_EQ(zhang.at(u"地区"_s), u"南京"_s);
    EXPECT_EQ(zhang.at(u"项目级别"_s), u"重点"_s);
    EXPECT_EQ(zhang.at(u"学历"_s), u"博士"_s);
    const auto& li = byFile.at(u"01 合格/李四（南京大学）/李四（南京大学）.xml"_s);
    EXPECT_EQ(li.at(u"课题类别"_s), u"管理科学研究类"_s);
    EXPECT_EQ(li.at(u"课题子类别"_s), u"江苏省环保产业竞争力分析及对策研究 "_s); // its own blank
    EXPECT_EQ(li.at(u"地区"_s), u"连云港"_s);
    EXPECT_EQ(li.at(u"项目级别"_s),
              u"'--请选择--"_s); // a spreadsheet would take "--" for a formula
    EXPECT_EQ(li.at(u"学历"_s), u"'--请选择--"_s);
    const auto& zhao = byFile.at(
        u"13 压缩包/赵六（苏州科技大学）.zip/赵六（苏州科技大学）/赵六（苏州科技大学）.xml"_s);
    EXPECT_EQ(zhao.at(u"课题类别"_s), u"污染防治新技术、新工艺推广应用类"_s);
    EXPECT_EQ(zhao.at(u"课题子类别"_s), u"化工废水处理新技术与装备推广应用示范（招标项目）"_s);
    EXPECT_EQ(zhao.at(u"附件"_s), u"项目申报书.doc；经费预算.xls"_s);
    // Codes that select nothing leave their cells empty; the finding says why.
    const auto& codes = byFile.at(u"04 代码/代码（苏州大学）/代码（苏州大学）.xml"_s);
    // All four must be empty rather than show the raw code, so that a reader does not take a code
    // for a title.
    for (const QString& column : {u"课题子类别"_s, u"地区"_s, u"项目级别"_s, u"学历"_s})
        EXPECT_EQ(codes.at(column), QString()) << column.toStdString();
}

// Both tables come from one run, and the CSV, checked in the test above, serves as the reference
// for the workbook. What differs is the kind of the cells, the layout, and a second sheet with one
// finding a row.
TEST_F(Received, WorkbookHoldsTheSameTable)
{
    const CheckRun result = run(
        {u"--xlsx"_s, path(u"summary.xlsx"_s), u"--csv"_s, path(u"summary.csv"_s), u"received"_s});
    ASSERT_EQ(result.exitCode, 1) << result.err.toStdString();
    const QJsonArray csvRows = readTable(u"csv"_s, path(u"summary.csv"_s))[u"rows"_s].toArray();
    const QJsonObject book = readTable(u"xlsx"_s, path(u"summary.xlsx"_s));
    EXPECT_EQ(book[u"sheets"_s].toArray(), QJsonArray({u"汇总"_s, u"问题"_s}));

    const QJsonObject summary = book[u"汇总"_s].toObject();
    const QJsonArray rows = summary[u"rows"_s].toArray();
    const QJsonArray types = summary[u"types"_s].toArray();
    ASSERT_EQ(rows.size(), csvRows.size());
    // 课题名称 is the tenth title, column J, so a freeze at K2 keeps columns A to J and the first row
    // in view.
    EXPECT_EQ(summary[u"freeze"_s].toString(), u"K2"_s); // the head and up to 课题名称
    for (const QJsonValue& bold : summary[u"bold"_s].toArray())
        EXPECT_TRUE(bold.toBool());
    const auto column = [](const QString& title) { return int(kHead.indexOf(title)); };
    // The widest text met in each column, in display columns where a Chinese character counts two;
    // compared with the column widths after the loop.
    std::vector<int> widest(size_t(kHead.size()), 0);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        const QJsonArray kinds = types[r].toArray();
        const QJsonArray csv = csvRows[r].toArray();
        for (qsizetype c = 0; c < kHead.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 %2").arg(r).arg(kHead[c]).toStdString());
            const QString kind = kinds[c].toString();
            // The "'" guard is taken off because the workbook cell is expected to hold the bare
            // text.
            const QString text = unguarded(csv[c].toString());
            // Titles are compared as text whatever kind is reported for them, and an empty cell
            // must match an empty CSV field.
            if (r == 0 || kind == u"text"_s || kind == u"empty"_s) {
                QString shown = text;
                shown.replace(u"\r\n"_s, u"\n"_s); // a cell breaks its lines at LF
                EXPECT_EQ(row[c].toString(), shown);
                widest[size_t(c)] = std::max(widest[size_t(c)], DisplayWidth(shown));
            } else if (kind == u"number"_s) {
                // Compared as values, not as text, because one number can be written in several
                // ways: 12.50 and 12.5 are equal.
                EXPECT_DOUBLE_EQ(row[c].toDouble(), text.toDouble());
            } else {
                // Any kind other than text, empty, number or date fails here.
                EXPECT_EQ(kind, u"date"_s);
                EXPECT_EQ(row[c].toString(), text);
            }
        }
        // The head holds titles and a skipped entry has no application behind it, so neither is
        // held to the number and date kinds below.
        if (r == 0 || row[column(u"结果"_s)].toString() == u"跳过"_s)
            continue;
        // The amounts that read are numbers, the date that is one is a date.
        const bool damaged = row[column(u"文件夹"_s)].toString().contains(u"损坏"_s);
        // The folders named in these two conditions are left out since a total or a date there
        // need not be readable, and a value that does not read cannot become a typed cell.
        if (!damaged && !row[column(u"文件夹"_s)].toString().contains(u"金额（南通大学）"_s)) {
            EXPECT_EQ(kinds[column(u"总投入"_s)].toString(), u"number"_s);
        }
        if (!damaged && !row[column(u"文件夹"_s)].toString().contains(u"日期（江南大学）"_s)) {
            EXPECT_EQ(kinds[column(u"填报日期"_s)].toString(), u"date"_s);
        }
        EXPECT_EQ(kinds[column(u"问题数"_s)].toString(), u"number"_s);
        EXPECT_EQ(kinds[column(u"附件数"_s)].toString(), u"number"_s);
    }
    const QJsonArray widths = summary[u"widths"_s].toArray();
    for (qsizetype c = 0; c < kHead.size(); ++c) {
        if (widest[size_t(c)] == 0)
            continue;
        // Wide enough for the widest text up to a cap, and not far wider.
        const double width = widths[c].toDouble();
        // The cap is 60: a widest text of 24 asks for a width from 24 to 28, one of 200 for a
        // width from 60 to 64.
        EXPECT_GE(width, std::min(widest[size_t(c)], 60)) << kHead[c].toStdString();
        EXPECT_LE(width, std::min(widest[size_t(c)], 60) + 4) << kHead[c].toStdString();
    }

    // The second sheet: every finding of the report, one a row.
    QString closing;
    const std::map<QString, Reported> report = parseReport(result.out, &closing);
    QList<QStringList> listed;
    // The field is the text up to the first "：", which is how the report starts each finding. The
    // four values are put in the order in which they are picked from the sheet's rows below.
    for (const auto& [file, reported] : report)
        for (const auto& [level, text] : reported.findings)
            listed.append({file, text.left(text.indexOf(u'：')), text, level});
    QList<QStringList> sheet;
    const QJsonArray findingRows = book[u"问题"_s].toObject()[u"rows"_s].toArray();
    ASSERT_FALSE(findingRows.isEmpty());
    EXPECT_EQ(findingRows[0].toArray(), QJsonArray({u"文件"_s, u"课题名称"_s, u"课题负责人"_s,
                                                    u"手机"_s, u"字段"_s, u"问题"_s, u"级别"_s}));
    for (qsizetype r = 1; r < findingRows.size(); ++r) {
        QStringList cells;
        for (const QJsonValue& v : findingRows[r].toArray())
            cells << v.toString();
        ASSERT_EQ(cells.size(), 7);
        // Title, principal and phone, columns 1 to 3, are left out because the report does not
        // show them.
        sheet.append({cells[0], cells[4], cells[5], cells[6]});
    }
    // The report was collected in map order, which need not be the sheet's. Sorting both removes
    // that difference but keeps repeated rows, so a finding listed twice on one side still fails.
    std::sort(listed.begin(), listed.end());
    std::sort(sheet.begin(), sheet.end());
    EXPECT_EQ(sheet, listed);
}

TEST_F(Received, SameOutputWhateverTheNumberOfThreads)
{
    // The tables beside the tree: one inside it would be refused.
    ASSERT_TRUE(QDir(FOut.path()).mkpath(u"tree"_s));
    copyTree(path(u"tree"_s), 12);
    QByteArray first;
    QString firstReport;
    const QTemporaryDir tables; // not among what is checked
    // The run with one thread comes first and sets the reference; those with 8 and 3 must match
    // its report and its CSV byte for byte.
    for (const char* jobs : {"1", "8", "3"}) {
        const QString csv = tables.filePath(QStringLiteral("jobs%1.csv").arg(jobs));
        const CheckRun result =
            run({u"--jobs"_s, QString::fromLatin1(jobs), u"--csv"_s, csv, u"tree"_s}, FOut.path());
        ASSERT_EQ(result.exitCode, 1) << result.err.toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString report = result.out;
        // The CSV has another name in each run and the report mentions it, so the name is cut out
        // before reports are compared.
        report.remove(csv);
        if (first.isEmpty()) {
            first = file.readAll();
            firstReport = report;
            // Only the part before the totals is counted, since applications with a problem are
            // listed again after them and would count twice.
            const QString lines = report.left(report.indexOf(u"\n共 "_s));
            // The search needs a line break in front, which the very first line lacks, hence the
            // extra one. Twelve copies with 11 such applications each make 132.
            EXPECT_EQ(lines.count(u"\n有问题 "_s) + (lines.startsWith(u"有问题 "_s) ? 1 : 0),
                      12 * 11);
            continue;
        }
        EXPECT_EQ(report, firstReport) << jobs;
        EXPECT_EQ(file.readAll(), first) << jobs;
    }
}

// 0 means no problems, though there may be warnings; 1 a problem in an application; 2 something
// that could not be read or written, or no application at all; 64 wrong arguments. An unreadable
// path gives 2 next to folders with and without missing items alike.
TEST_F(Received, ExitCodes)
{
    const struct
    {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{u"received/01 合格"_s}, 0},
        {{u"received/07 金额/经费（盐城工学院）"_s, u"received/09 多余文件"_s}, 0}, // warnings
        {{u"received/01 合格/张三（江苏省环境科学研究院）/张三（江苏省环境科学研究院）.xml"_s}, 0},
        {{u"received/12 其他"_s}, 2}, // no application at all
        {{u"received"_s}, 1},
        {{u"received/01 合格"_s, u"received/没有这个文件夹"_s}, 2},
        {{u"received/02 缺项"_s, u"received/没有这个文件夹"_s}, 2},
        {{u"--csv"_s, u"/nonexistent/summary.csv"_s, u"received/01 合格"_s}, 2},
        {{u"--xlsx"_s, u"/nonexistent/summary.xlsx"_s, u"received/01 合格"_s}, 2},
        {{u"--template"_s, u"none.xml"_s, u"received/01 合格"_s}, 2},
        {{u"--help"_s}, 0},
        {{}, 64},
        {{u"--jobs"_s, u"0"_s, u"received"_s}, 64},
        {{u"--jobs=x"_s, u"received"_s}, 64},
        {{u"--csv"_s}, 64},
        {{u"--csv"_s, u"a.csv"_s, u"--csv"_s, u"b.csv"_s, u"received"_s}, 64},
        {{u"--colour"_s, u"received"_s}, 64},
    };
    for (const auto& c : cases) {
        const CheckRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString() << "\n"
                                               << result.err.toStdString();
        // Where the run itself went wrong, the message has to begin with the program's name.
        if (c.exitCode == 2 || c.exitCode == 64) {
            EXPECT_TRUE(result.err.startsWith(u"quelt-check: "_s)) << result.err.toStdString();
        }
    }
    // A path that does not exist must not keep the others from being checked: the error names it,
    // and both applications of the other folder are still counted.
    const CheckRun missing = run({u"received/01 合格"_s, u"received/没有这个文件夹"_s});
    EXPECT_TRUE(missing.err.contains(u"无法读取 received/没有这个文件夹（文件或文件夹不存在）"_s))
        << missing.err.toStdString();
    EXPECT_TRUE(missing.out.contains(u"共 2 份申报：通过 2 份"_s)) << missing.out.toStdString();
    const CheckRun unwritable = run({u"--csv"_s, u"/nonexistent/s.csv"_s, u"received/01 合格"_s});
    EXPECT_TRUE(
        unwritable.err.contains(u"汇总表 /nonexistent/s.csv 未写入（文件或文件夹不存在）"_s))
        << unwritable.err.toStdString();
}

// Lowers one limit in a copy of the template and shows that the check follows it, first when the
// copy is named by --template, then when it lies where an installed program looks.
TEST_F(Received, ByteLimitsComeFromTheTemplate)
{
    QFile source(QStringLiteral(QUELT_TEMPLATE_SOURCE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // The search for the limit starts at the field's key, so the 50 that is replaced is the first
    // one after it and not that of an earlier field.
    const qsizetype at = bytes.indexOf("key=\"kyName\"");
    ASSERT_GT(at, 0);
    // 25 is the length of the element being replaced: 11 for the opening tag, 2 for the digits and
    // 12 for the closing tag.
    bytes.replace(bytes.indexOf("<MaxLength>50</MaxLength>", at), 25, "<MaxLength>10</MaxLength>");
    QFile tight(path(u"tight.xml"_s));
    ASSERT_TRUE(tight.open(QIODevice::WriteOnly));
    tight.write(bytes);
    // Closing writes out what is still buffered; the program started next reads the file from
    // disk.
    tight.close();

    const QString zhang = u"received/01 合格/张三（江苏省环境科学研究院）"_s;
    // This application passes with the template's own limit of 50. Its title of 24 bytes is over
    // the new limit of 10, so the finding shows that the copy was used.
    const CheckRun limited = run({u"--template"_s, tight.fileName(), zhang});
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(limited.out.contains(u"    问题  课题名称：长 24 字节，超过 10 字节的上限\n"_s))
        << limited.out.toStdString();

    // Installed: the template in share/quelt beside the program's folder; none: exit 2.
    QDir(FOut.path()).mkpath(u"bin"_s);
    QDir(FOut.path()).mkpath(u"share/quelt"_s);
    // The program is copied because the template is looked for relative to the folder it runs
    // from. The first run is made before a template is there.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_CHECK), path(u"bin/quelt-check"_s)));
    const CheckRun withoutTemplate = run({zhang}, kData, path(u"bin/quelt-check"_s));
    EXPECT_EQ(withoutTemplate.exitCode, 2);
    EXPECT_TRUE(withoutTemplate.err.contains(u"找不到模板 Quelt.xml"_s))
        << withoutTemplate.err.toStdString();
    // The copy with the lowered limit is the one installed, so a finding about 10 bytes can come
    // from this file only and not from the source template.
    ASSERT_TRUE(QFile::copy(tight.fileName(), path(u"share/quelt/Quelt.xml"_s)));
    const CheckRun installed = run({zhang}, kData, path(u"bin/quelt-check"_s));
    EXPECT_EQ(installed.exitCode, 1);
    EXPECT_TRUE(installed.out.contains(u"超过 10 字节的上限"_s)) << installed.out.toStdString();
}

TEST_F(Received, SymbolicLinksAreNeverFollowed)
{
    const QString zhang = u"张三（江苏省环境科学研究院）"_s;
    // Works on a copy because the application is altered below.
    ASSERT_EQ(
        QProcess::execute(u"cp"_s, {u"-a"_s, kData + u"/received/01 合格/"_s + zhang, FOut.path()}),
        0);
    const QString folder = path(zhang);
    // QFile::link does not replace an existing file, so the real attachment has to go first.
    ASSERT_TRUE(QFile::remove(folder + u"/申报书.doc"_s));
    // The link leads to a regular file in the same folder. Following it would find an attachment,
    // so the finding appears only if the link itself is looked at.
    ASSERT_TRUE(QFile::link(folder + u"/预算表.xls"_s, folder + u"/申报书.doc"_s));
    QDir(FOut.path()).mkpath(u"more"_s);
    ASSERT_TRUE(QFile::link(folder, path(u"more/link"_s))); // a folder link, not walked

    const CheckRun result = run({u"."_s}, FOut.path());
    EXPECT_EQ(result.exitCode, 1);
    // Neither link is followed, and neither is passed over in silence.
    EXPECT_EQ(result.out, u"跳过  ./more/link（符号链接，未跟随）\n有问题 1  ./"_s + zhang + u'/' +
                              zhang +
                              u".xml\n"_s
                              u"    问题  附件：“申报书.doc”不是普通文件\n"_s
                              u"跳过  ./"_s +
                              zhang +
                              u"/申报书.doc（符号链接，未跟随）\n"
                              u"共 1 份申报：通过 0 份，警告 0 份，有问题 1 份；另跳过 2 项。\n"_s
                              u"其中有问题的 1 份：\n有问题 1  ./"_s +
                              zhang + u'/' + zhang + u".xml\n"_s);
}

// The folder and its files get names in GBK bytes while the XML lists its attachments as it did
// before. The check must decode the names, show them readably and still match the attachments.
TEST_F(Received, NamesInCodePage936OnDisk)
{
    // As an archive from Windows unpacks where names are taken byte for byte.
    QStringEncoder gbk("GBK");
    // Only the last part is in GBK; the path of the temporary folder keeps the encoding the system
    // uses for it.
    const QByteArray folder =
        QFile::encodeName(FOut.path()) + '/' + QByteArray(gbk.encode(u"张三（环科院）"_s));
    // The system call takes the bytes as they are, whereas Qt's own functions take a QString and
    // would encode the name again.
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString source = kData + u"/received/01 合格/张三（江苏省环境科学研究院）/"_s;
    for (const auto& [from, to] :
         {std::pair{u"张三（江苏省环境科学研究院）.xml"_s, u"张三（环科院）.xml"_s},
          std::pair{u"申报书.doc"_s, u"申报书.doc"_s},
          std::pair{u"预算表.xls"_s, u"预算表.xls"_s}}) {
        QFile in(source + from);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray name = folder + '/' + QByteArray(gbk.encode(to));
        QFile out;
        // Opened by its raw name and then handed to QFile. With AutoCloseHandle the descriptor is
        // closed when out goes out of scope at the end of each turn, which also writes out the
        // buffered data before the check runs.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        out.write(in.readAll());
    }
    const CheckRun result = run({u"."_s}, FOut.path());
    // Qt cannot remove names that are not UTF-8: the folder goes before the test ends.
    QProcess::execute(u"sh"_s, {u"-c"_s, u"rm -rf \"$1\"/*"_s, u"sh"_s, FOut.path()});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    // A pass also means that both attachments were found under their GBK names.
    EXPECT_EQ(result.out, u"通过  ./张三（环科院）/张三（环科院）.xml\n"
                          u"共 1 份申报：通过 1 份，警告 0 份，有问题 0 份。\n"_s);
}

TEST_F(Received, ControlCharactersNeverReachTheTerminal)
{
    const QString zhang = u"received/01 合格/张三（江苏省环境科学研究院）"_s;
    // The name holds escape sequences that clear the screen and switch to red, and ends in a
    // carriage return.
    const QString hostile = path(u"\x1b[2J\x1b[31m红\r"_s);
    ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, kData + u'/' + zhang, hostile}), 0);
    const CheckRun result = run({u"."_s}, FOut.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.out.contains(u'\x1b'));
    EXPECT_FALSE(result.out.contains(u'\r'));
    // Each control character becomes one "?" and the rest of the name stays, so the escape
    // sequence "\x1b[2J" shows as "?[2J". Such a name is no finding: the exit code is 0.
    EXPECT_TRUE(result.out.contains(u"通过  ./?[2J?[31m红?/"_s)) << result.out.toStdString();
}

TEST_F(Received, ProgressBarOnlyOnATerminal)
{
    // run() collects standard error through a pipe, so the bar has to be left out here.
    const CheckRun piped = run({u"received"_s});
    EXPECT_FALSE(piped.err.contains(u"检查 ["_s)) << piped.err.toStdString();

    // script(1) gives the program a terminal for standard error.
    QProcess script;
    script.setWorkingDirectory(kData);
    // With -e, script ends with the exit code of the command, and -c gives the command. Only
    // standard output is redirected, so the bar on standard error goes to the terminal, and script
    // passes it on to its own output. The last argument discards the typescript.
    script.start(
        u"script"_s,
        {u"-qec"_s, QStringLiteral("'%1' received >/dev/null").arg(QUELT_CHECK), u"/dev/null"_s});
    if (!script.waitForStarted())
        GTEST_SKIP() << "script(1) is not installed: no terminal to draw the bar on";
    ASSERT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 1);
    const QString terminal = QString::fromUtf8(script.readAllStandardOutput());
    // The bar must reach its end. The 27 depends on what lies in received/, so a change to that
    // tree can change it.
    EXPECT_TRUE(terminal.contains(u"检查 [##############################] 27/27"_s))
        << terminal.toStdString();
}

TEST_F(Received, UnreadableFoldersAndFilesAsAUser)
{
    // Root is needed to switch users, and a second user is needed because permission bits do not
    // stop root from reading.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the check as a throwaway user";
    const QString user = u"quelt-check-test"_s;
    // The account is not removed at the end, so a later run may find it and skips creating it.
    if (QProcess::execute(u"id"_s, {u"-u"_s, user}) != 0) {
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        add.start(u"useradd"_s, {u"--system"_s, u"--no-create-home"_s, user});
        if (!add.waitForFinished(30000) || add.exitCode() != 0)
            GTEST_SKIP() << "useradd cannot make a throwaway user here: "
                         << add.readAll().toStdString() << add.errorString().toStdString();
    }
    // QTemporaryDir makes its folder for the owner alone; the other user has to be able to enter
    // it.
    ASSERT_EQ(::chmod(FOut.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(
        QProcess::execute(u"cp"_s, {u"-a"_s, kData + u"/received/01 合格"_s, path(u"tree"_s)}), 0);
    // The capital X gives the right to enter folders without making plain files executable. After
    // this the whole copy is readable, whatever rights the source tree had.
    ASSERT_EQ(QProcess::execute(u"chmod"_s, {u"-R"_s, u"a+rX"_s, path(u"tree"_s)}), 0);
    const QString li = path(u"tree/李四（南京大学）"_s);
    const QString zhang =
        path(u"tree/张三（江苏省环境科学研究院）/张三（江苏省环境科学研究院）.xml"_s);
    // Has to come after the recursive chmod, which would undo it. One folder and one file are now
    // closed to the other user, to cover both cases.
    ASSERT_EQ(::chmod(QFile::encodeName(li).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(zhang).constData(), 0600), 0);

    QProcess process;
    process.setWorkingDirectory(FOut.path());
    process.start(u"runuser"_s, {u"-u"_s, user, u"--"_s, QStringLiteral(QUELT_CHECK), u"tree"_s});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // This English message without a totals line means that the program was not started at all,
    // which says nothing about the check. Its own message for a lack of rights is in Chinese.
    if (err.contains(u"Permission denied"_s) && !out.contains(u"共"_s))
        GTEST_SKIP() << "the user cannot reach the build: " << err.toStdString();
    // The unreadable folder decides the exit code: 2, although an application with a problem is
    // listed too and would give 1 by itself.
    EXPECT_EQ(process.exitCode(), 2) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.contains(u"quelt-check: 无法读取 tree/李四（南京大学）（没有权限）"_s))
        << err.toStdString();
    // A file that cannot be read may be an application: listed with its problem.
    EXPECT_TRUE(out.contains(
        u"有问题 1  tree/张三（江苏省环境科学研究院）/张三（江苏省环境科学研究院）.xml\n"_s
        u"    问题  文件：无法"_s))
        << out.toStdString();
}

TEST_F(Received, TheSameProjectManyTimesNamesAFewOfTheOthers)
{
    const QString first = kData + u"/received/10 重复/第一次（宿迁学院）"_s;
    // Five copies named 第0份 to 第4份, so that title and unit are the same in all of them.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(
            QProcess::execute(u"cp"_s, {u"-a"_s, first, path(QStringLiteral("第%1份").arg(i))}), 0);
    const CheckRun result = run({u"."_s}, FOut.path());
    // Repeated projects are warnings, so the run still ends with 0.
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    // For the first copy there are four others: three are named, and "等 4 份" gives the number of
    // all the others, the named ones included.
    const QString warning =
        u"    警告  课题名称：与“./第1份/第一次（宿迁学院）.xml”“./第2份/第一次（宿迁学院）.xml”"
        u"“./第3份/第一次（宿迁学院）.xml”等 4 份的课题名称和申报单位相同\n"_s;
    EXPECT_TRUE(result.out.contains(u"警告 1  ./第0份/第一次（宿迁学院）.xml\n"_s + warning))
        << result.out.toStdString();
    // Every one of the five carries the warning, not just the later copies.
    EXPECT_EQ(result.out.count(u"等 4 份的课题名称和申报单位相同"_s), 5);
}

// Removes a whole field from the XML. A key that is absent gets a message of its own, different
// from the one for a phone number that is there but empty.
TEST_F(Received, KeysTheFileLacksAreProblems)
{
    const QString zhang = u"张三（江苏省环境科学研究院）"_s;
    ASSERT_EQ(
        QProcess::execute(u"cp"_s, {u"-a"_s, kData + u"/received/01 合格/"_s + zhang, FOut.path()}),
        0);
    QFile file(path(zhang + u'/' + zhang + u".xml"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype from = bytes.indexOf("<Field key=\"cellphone\">");
    ASSERT_GT(from, 0);
    // The 8 is the length of "</Field>", so the closing tag is removed along with the rest and the
    // XML stays well formed.
    const qsizetype to = bytes.indexOf("</Field>", from) + 8;
    bytes.remove(from, to - from);
    // The new text is shorter than the old one. Without emptying the file first, the end of the
    // old text would remain behind it.
    file.resize(0);
    file.write(bytes);
    file.close();
    const CheckRun result = run({u"."_s}, FOut.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.contains(u"有问题 1  ./"_s + zhang + u'/' + zhang +
                                    u".xml\n    问题  手机：文件中没有这一项\n"_s))
        << result.out.toStdString();
}

// Names the same application in three ways: by its folder, by its file, and by the folder with a
// slash at the end. The output must equal that of the single run, so the path is also shown as
// first given.
TEST_F(Received, APathNamedTwiceIsCheckedOnce)
{
    const QString folder = u"received/01 合格"_s;
    const CheckRun once = run({folder});
    const CheckRun twice =
        run({folder, folder + u"/张三（江苏省环境科学研究院）/张三（江苏省环境科学研究院）.xml"_s,
             u"received/01 合格/"_s});
    EXPECT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.out, once.out);
}

TEST_F(Received, AnArchiveThatDoesNotOpenIsUnreadable)
{
    QFile junk(path(u"坏的.zip"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The name and the first four bytes are those of a zip file, but nothing after them is, so it
    // fails on opening and is not simply taken for some other file.
    junk.write("PK\x03\x04 not really an archive");
    junk.close();
    ASSERT_EQ(
        QProcess::execute(u"cp"_s, {u"-a"_s, kData + u"/received/13 压缩包"_s, path(u"收到"_s)}),
        0);
    const CheckRun result = run({u"."_s}, FOut.path());
    // Of the two outcomes, the unreadable archive counts for more than the application with a
    // problem: 2, not 1.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.startsWith(u"quelt-check: 无法读取压缩包 ./坏的.zip（"_s))
        << result.err.toStdString();
    // What could be read is still checked.
    EXPECT_TRUE(result.out.contains(
        u"共 7 份申报：通过 6 份，警告 0 份，有问题 1 份；1 个路径无法读取。\n"_s))
        << result.out.toStdString();
}

TEST_F(Received, ALinkStoredInAnArchiveIsNoAttachment)
{
    // Made by a Unix archiver: 申报书.doc is a symbolic link, 预算表.xls a file.
    const QString zhang = kData + u"/received/01 合格/张三（江苏省环境科学研究院）/"_s;
    // System 3 is Unix in a zip entry, where the upper 16 bits of the external attributes hold the
    // file mode; 0o120777 is a symbolic link. The entry's content is the path the link leads to,
    // so it would look like a non-empty file if the mode were ignored.
    const QString script = u"import sys, zipfile\n"
                           u"z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                           u"z.write(sys.argv[2] + '张三（江苏省环境科学研究院）.xml', 'a/a.xml')\n"
                           u"z.write(sys.argv[2] + '预算表.xls', 'a/预算表.xls')\n"
                           u"link = zipfile.ZipInfo('a/申报书.doc')\n"
                           u"link.create_system = 3\n"
                           u"link.external_attr = 0o120777 << 16\n"
                           u"z.writestr(link, '/etc/passwd')\n"
                           u"z.close()\n"_s;
    // The script gets the archive to write as its first argument and the source folder as its
    // second. The folder must end with a slash, because the script appends file names directly.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELT_PYTHON),
                                {u"-c"_s, script, path(u"link.zip"_s), zhang}),
              0);
    const CheckRun result = run({u"link.zip"_s}, FOut.path());
    EXPECT_EQ(result.exitCode, 1);
    // The attachment is there by name but is refused as no regular file, and the entry is listed
    // as skipped as well. Inside an archive the reason reads "未读取", where a link on disk has
    // "未跟随".
    EXPECT_EQ(result.out, u"有问题 1  link.zip/a/a.xml\n"
                          u"    问题  附件：“申报书.doc”不是普通文件\n"
                          u"跳过  link.zip/a/申报书.doc（符号链接，未读取）\n"
                          u"共 1 份申报：通过 0 份，警告 0 份，有问题 1 份；另跳过 1 项。\n"
                          u"其中有问题的 1 份：\n"
                          u"有问题 1  link.zip/a/a.xml\n"_s);
}
