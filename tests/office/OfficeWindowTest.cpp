// The office window offscreen over the received tree: the table's rows as the check gives
// them, natural order, the result filter and the search, the details, opening an
// application, printing and the exports through scripted dialogs, cancel, drop, recent.
#include "OfficeWindow.h"
#include "ResultsModel.h"

#include "FormStandIn.h"
#include "PdfText.h"
#include "ScriptedDialogs.h"
#include "document/UnitXML.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The tests only read this tree; those that change files lay a batch of their own in a temporary
// folder. Counts such as 27 rows and 23 applications are those of this tree, so a file added to it
// changes several tests at once.
const QString kReceived = QStringLiteral(QUELT_TEST_DATA "/check/received");

// What expected.json says each file gives: its result as the window shows it.
std::map<QString, QString> expectedResults()
{
    // Findings are read by the text at index 1 of each. 问题 decides whatever its place in the list,
    // while another level only raises 通过 to 警告: a warning then a problem gives 有问题, and so does a
    // problem then a warning. An empty array stays 通过. For null or a string toArray() is empty, so
    // 跳过 is left as set.
    QFile file(QStringLiteral(QUELT_TEST_DATA "/check/expected.json"));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a map cannot do.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    std::map<QString, QString> results;
    for (auto it = all.begin(); it != all.end(); ++it) {
        QString result = QStringLiteral("通过");
        if (it.value().isNull() || it.value().isString())
            result = QStringLiteral("跳过");
        for (const QJsonValue& finding : it.value().toArray())
            if (finding.toArray()[1].toString() == u"问题")
                result = QStringLiteral("有问题");
            else if (result == u"通过")
                result = QStringLiteral("警告");
        // The keys of expected.json are relative to the tree, while the window's paths begin with
        // the name of the folder opened, so the prefix is added to make the two maps comparable.
        results[QStringLiteral("received/") + it.key()] = result;
    }
    return results;
}

// Text as a user enters it: Latin letters by keys, Chinese through the input method.
void type(QWidget* widget, const QString& text)
{
    // Goes by UTF-16 unit, so each character must fit in one, as the ones used here do. An empty
    // text sends no event at all and leaves the widget as it was.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}

// GoogleTest builds a new fixture for each test, so every test starts with a window that has no
// batch, no filter and no selection, and with an empty script of dialogs.
class OfficeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { window.show(); }

    void open(const QStringList& paths)
    {
        // OpenPaths returns while the check still runs; qWaitFor keeps the event loop going until
        // it ends. The assertion leaves only this helper when it fails, not the test that called
        // it.
        window.OpenPaths(paths);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsChecking(); }, 60000));
    }

    // The column headed so in the view.
    int column(const QString& head) const
    {
        // The model's column number is used on the filter as well, which holds only while the
        // filter passes all columns through in the model's order.
        const int c = window.Model()->ColumnOf(head);
        EXPECT_GE(c, 0) << head.toStdString();
        return c;
    }

    // A column of the rows shown, top to bottom.
    QStringList shown(const QString& head) const
    {
        // Reads through the filter and not the model, so the result follows the current sorting,
        // result box and search text.
        QStringList cells;
        const int c = column(head);
        for (int r = 0; r < window.Filter()->rowCount(); ++r)
            cells << window.Filter()->index(r, c).data().toString();
        return cells;
    }

    // Selects the rows whose file is named so.
    void select(const QStringList& files)
    {
        // The Select flag adds to what is selected, so the old selection is cleared first. Every
        // row of a matching name is taken, duplicates included, and a row hidden by the filter
        // cannot be selected.
        window.Table()->clearSelection();
        const int c = column(QStringLiteral("文件"));
        for (int r = 0; r < window.Filter()->rowCount(); ++r)
            if (files.contains(window.Filter()->index(r, c).data().toString()))
                window.Table()->selectionModel()->select(window.Filter()->index(r, c),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
    }

    int rowOf(const QString& file) const
    {
        // Gives the first match among the rows shown, or -1. The number holds only until the next
        // sort, filter or check, so callers look it up right before they use it.
        const QStringList files = shown(QStringLiteral("文件"));
        return int(files.indexOf(file));
    }

    // Declared before the window: members are built in order and destroyed in reverse, so the
    // scripted dialogs are there for the window's whole life.
    ScriptedDialogs dialogs;
    TOfficeWindow window{QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml")};
};

TEST_F(OfficeWindowTest, AFolderGivesOneRowPerFileWithTheCheckResultFirst)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("课题申报收件检查"));
    open({kReceived});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("课题申报收件检查 - received"));
    // The window shows 结果 first, while in the table's own order, the one of TableHead() and the
    // exports, it comes third after 文件夹 and 文件. That is why ColumnOf() is used for the view and
    // TableHead() for a row's cells.
    EXPECT_EQ(window.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("结果"));

    const std::map<QString, QString> expected = expectedResults();
    std::map<QString, QString> got;
    for (const TOfficeRow& row : window.Model()->Rows())
        got[row.Path] = row.Result;
    // Comparing whole maps fails on a missing row, an extra one or a wrong result alike, without
    // depending on the order of the rows.
    EXPECT_EQ(got, expected);
    // The skipped file is a row too, and the colours tell problems from warnings.
    const QStringList results = shown(QStringLiteral("结果"));
    const int skipped = rowOf(QStringLiteral("pom.xml"));
    ASSERT_GE(skipped, 0);
    EXPECT_EQ(results[skipped], QStringLiteral("跳过"));
    const auto colour = [&](const QString& file) {
        return window.Filter()
            ->index(rowOf(file), 3)
            .data(Qt::BackgroundRole)
            .value<QBrush>()
            .color();
    };
    EXPECT_EQ(colour(QStringLiteral("王五（河海大学）.xml")),
              ResultColour(QStringLiteral("有问题")));
    EXPECT_EQ(colour(QStringLiteral("经费（盐城工学院）.xml")),
              ResultColour(QStringLiteral("警告")));
    // Without this, the two checks above would also pass if both results had the same colour.
    EXPECT_NE(ResultColour(QStringLiteral("有问题")), ResultColour(QStringLiteral("警告")));
    // An application that passed carries no background at all, not a white one.
    EXPECT_FALSE(window.Filter()
                     ->index(rowOf(QStringLiteral("张三（江苏省环境科学研究院）.xml")), 3)
                     .data(Qt::BackgroundRole)
                     .isValid());
    // The figures add up to the table: 8 + 4 + 11 = 23 applications, and with 1 other XML file and
    // 3 further entries skipped, 27 rows.
    EXPECT_EQ(window.Summary()->text(),
              QStringLiteral("共 23 份申报：通过 8 份，警告 4 份，有问题 11 份；跳过 1 个其他 XML "
                             "文件；另跳过 3 项。"));
    EXPECT_FALSE(window.Progress()->isVisible());
}

TEST_F(OfficeWindowTest, ClickingAHeaderSortsInNaturalOrder)
{
    open({kReceived});
    QHeaderView* header = window.Table()->horizontalHeader();
    // 问题数 by value: 4 before 2 before 1 before 0 descending, whatever the text says.
    const int count = column(QStringLiteral("问题数"));
    // The events go to the header's viewport, where a scroll area takes its mouse input, and
    // sectionViewportPosition allows for horizontal scrolling. The first click sorts by the column
    // and the second turns the order round to descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(count) + 5, header->height() / 2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(count) + 5, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList counts = shown(QStringLiteral("问题数"));
    // The skipped file has no count: last, whichever way the column is sorted.
    ASSERT_EQ(counts.size(), 27);
    // The one empty cell is taken off before the comparison, since toInt() would read it as 0 and
    // make it look like a real count. What remains runs from 4 down to 0.
    EXPECT_EQ(counts.takeLast(), QString());
    for (int i = 1; i < counts.size(); ++i)
        EXPECT_GE(counts[i - 1].toInt(), counts[i].toInt()) << i;
    EXPECT_EQ(counts.first(), QStringLiteral("4"));
    EXPECT_EQ(counts.last(), QStringLiteral("0"));
    // Ascending, the empty count is still last.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(count) + 5, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shown(QStringLiteral("问题数")).first(), QStringLiteral("0"));
    EXPECT_EQ(shown(QStringLiteral("问题数")).last(), QString());
}

// Natural order over texts and numbers, on a model of its own rows.
TEST(ResultsModelOrder, DigitsReadAsNumbersAndAmountsByValue)
{
    // The values are given in an order that is neither the expected one nor plain text order. As
    // text 第10批 comes before 第1批 and 第2批, because 0 sorts before 批; read as numbers they are 1, 2,
    // 10. The second case mixes A and a, so that 3, 20, 100 must come out whatever the letter's
    // case.
    struct Case
    {
        QString head;
        QStringList values; // in the order they are given
        QStringList sorted; // ascending
    } cases[] = {
        {QStringLiteral("文件"),
         {QStringLiteral("第10批.xml"), QStringLiteral("第2批.xml"), QStringLiteral("第1批.xml")},
         {QStringLiteral("第1批.xml"), QStringLiteral("第2批.xml"), QStringLiteral("第10批.xml")}},
        {QStringLiteral("文件"),
         {QStringLiteral("a20.xml"), QStringLiteral("A3.xml"), QStringLiteral("a100.xml")},
         {QStringLiteral("A3.xml"), QStringLiteral("a20.xml"), QStringLiteral("a100.xml")}},
        {QStringLiteral("文件夹"),
         {QStringLiteral("收件/批次 12"), QStringLiteral("收件/批次 9"),
          QStringLiteral("收件/批次 100")},
         {QStringLiteral("收件/批次 9"), QStringLiteral("收件/批次 12"),
          QStringLiteral("收件/批次 100")}},
    };
    for (const Case& c : cases) {
        TResultsModel model;
        std::vector<TOfficeRow> rows;
        // A row's cells follow TableHead(), not the view's columns, so the cell is filled by this
        // index while sorting and reading below go by ColumnOf().
        const int tableColumn = int(TableHead().indexOf(c.head));
        for (const QString& value : c.values) {
            TOfficeRow row;
            // A new row has no cells yet: they must be made for the whole head before one is
            // written by index.
            row.Cells.resize(size_t(TableHead().size()));
            row.Cells[size_t(tableColumn)].Value = value;
            rows.push_back(row);
        }
        model.SetRows(std::move(rows));
        TResultsFilter filter;
        filter.setSourceModel(&model);
        filter.sort(model.ColumnOf(c.head));
        QStringList got;
        for (int r = 0; r < filter.rowCount(); ++r)
            got << filter.index(r, model.ColumnOf(c.head)).data().toString();
        EXPECT_EQ(got, c.sorted) << c.head.toStdString();
    }
    // Amounts as numbers: 9.5 before 10, text after the numbers.
    TResultsModel model;
    std::vector<TOfficeRow> rows;
    const int outlay = int(TableHead().indexOf(QStringLiteral("申请经费")));
    // As text these would sort 10, 100, 9.5, abc. The text cell carries the amount 0.0 on purpose:
    // an order that looked at Amount without Type would put abc first, while the expected place is
    // after 100.
    for (const auto& [text, amount, number] :
         {std::tuple{"10", 10.0, true}, std::tuple{"9.5", 9.5, true}, std::tuple{"abc", 0.0, false},
          std::tuple{"100", 100.0, true}}) {
        TOfficeRow row;
        row.Cells.resize(size_t(TableHead().size()));
        // A reference into the row, so it must be filled in before push_back copies the row.
        TCell& cell = row.Cells[size_t(outlay)];
        cell.Value = QString::fromLatin1(text);
        cell.Amount = amount;
        cell.Type = number ? TCell::Number : TCell::Text;
        rows.push_back(row);
    }
    model.SetRows(std::move(rows));
    TResultsFilter filter;
    filter.setSourceModel(&model);
    const int c = model.ColumnOf(QStringLiteral("申请经费"));
    filter.sort(c);
    QStringList got;
    for (int r = 0; r < filter.rowCount(); ++r)
        got << filter.index(r, c).data().toString();
    EXPECT_EQ(got, (QStringList{"9.5", "10", "100", "abc"}));
}

TEST_F(OfficeWindowTest, TheResultFilterAndTheSearchBoxNarrowTheRows)
{
    open({kReceived});
    struct Case
    {
        QString result; // the box's item
        QString typed;
        QStringList files; // the rows left, in the check's order
    } cases[] = {
        {QStringLiteral("警告"),
         {},
         {QStringLiteral("经费（盐城工学院）.xml"), QStringLiteral("多余（泰州学院）.xml"),
          QStringLiteral("第一次（宿迁学院）.xml"), QStringLiteral("第二次（宿迁学院）.xml")}},
        {QStringLiteral("跳过"),
         {},
         {QStringLiteral("pom.xml"), QStringLiteral("14 没有申报"),
          QStringLiteral("15 空压缩包.zip"), QStringLiteral("16 格式.arj")}},
        // A unit: 南京大学, 南京审计大学, 南京工业大学, 南京邮电大学 and 南京林业大学.
        {QStringLiteral("全部"),
         QStringLiteral("南京"),
         {QStringLiteral("李四（南京大学）.xml"), QStringLiteral("注释（南京审计大学）.xml"),
          QStringLiteral("吴十（南京工业大学）.xml"), QStringLiteral("郑一（南京邮电大学）.xml"),
          QStringLiteral("钱八（南京林业大学）.xml")}},
        // A title, together with a result.
        {QStringLiteral("警告"),
         QStringLiteral("饮用水源"),
         {QStringLiteral("第一次（宿迁学院）.xml"), QStringLiteral("第二次（宿迁学院）.xml")}},
        {QStringLiteral("通过"), QStringLiteral("饮用水源"), {}},
        // A leader's name, and a file's name in Latin letters whatever its case.
        {QStringLiteral("全部"), QStringLiteral("李四"), {QStringLiteral("李四（南京大学）.xml")}},
        {QStringLiteral("全部"), QStringLiteral("POM"), {QStringLiteral("pom.xml")}},
    };
    // Each case sets both controls anew, so none depends on the one before. Both conditions must
    // hold for a row: 饮用水源 leaves two rows under 警告 and none under 通过.
    for (const Case& c : cases) {
        window.ResultBox()->setCurrentText(c.result);
        window.SearchBox()->clear();
        type(window.SearchBox(), c.typed);
        EXPECT_EQ(shown(QStringLiteral("文件")), c.files)
            << c.result.toStdString() << " " << c.typed.toStdString();
    }
    window.ResultBox()->setCurrentText(QStringLiteral("全部"));
    window.SearchBox()->clear();
    // Filtering only hides rows: with both controls reset all 27 are back without another check.
    EXPECT_EQ(window.Filter()->rowCount(), 27);
}

TEST_F(OfficeWindowTest, TheDetailsGiveEveryFindingTheAttachmentsAndThePath)
{
    open({kReceived});
    select({QStringLiteral("附件（淮阴工学院）.xml")});
    const QString details = window.Details()->toPlainText();
    // Points into the model's own rows, so it is good only while no other batch is opened; it
    // relies on Rows() giving the stored rows and not a copy.
    const TOfficeRow* row = nullptr;
    for (const TOfficeRow& r : window.Model()->Rows())
        if (r.Path.endsWith(u"附件（淮阴工学院）.xml"))
            row = &r;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Findings.size(), 4u);
    for (const TFinding& finding : row->Findings)
        EXPECT_TRUE(details.contains(finding.Text)) << finding.Text.toStdString();
    // One attachment for each state the window can tell apart here, with the state in full-width
    // brackets after the name. The name that leads out of the folder is still listed as it was
    // written.
    for (const char16_t* line : {u"申报书.doc（在）", u"缺少.pdf（缺少）", u"空白.doc（空文件）",
                                 u"资料（不是普通文件）", u"../外面.doc（文件名不安全）"})
        EXPECT_TRUE(details.contains(QString::fromUtf16(line))) << details.toStdString();
    // cleanPath takes out any .. that the build put into the test data's path, so the text
    // compares with the path in the form the window shows.
    EXPECT_TRUE(details.contains(QDir::cleanPath(
        kReceived + QStringLiteral("/08 附件/附件（淮阴工学院）/附件（淮阴工学院）.xml"))))
        << details.toStdString();
}

TEST_F(OfficeWindowTest, DoubleClickOpensTheFileInTheFormAndAnArchivedOneFromAReadOnlyCopy)
{
    QTemporaryDir out;
    qputenv("QUELT_OFFICE_FORM_PROGRAM", QFile::encodeName(WriteFormStandIn(out.path())));
    open({kReceived});
    const QString args = out.filePath(QStringLiteral("args"));
    const auto started = [&] {
        QFile file(args);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    };
    const auto doubleClick = [&](const QString& file) {
        // The row must be scrolled into view beforehand, since visualRect gives a place in the
        // viewport and a click outside it would not reach the cell. The single click comes first,
        // as with a real mouse, and selects the row.
        const QModelIndex index = window.Filter()->index(rowOf(file), 2);
        const QRect cell = window.Table()->visualRect(index);
        QTest::mouseClick(window.Table()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(window.Table()->viewport(), Qt::LeftButton, {}, cell.center());
    };
    window.Table()->scrollToTop();
    doubleClick(QStringLiteral("李四（南京大学）.xml"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started().size() == 1; }, 10000));
    EXPECT_EQ(started()[0],
              QDir::cleanPath(kReceived +
                              QStringLiteral("/01 合格/李四（南京大学）/李四（南京大学）.xml")));

    window.Table()->scrollToBottom();
    doubleClick(QStringLiteral("孙七（常熟理工学院）.xml"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started().size() == 2; }, 10000));
    const QString copy = started()[1];
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/孙七（常熟理工学院）.xml"))) << copy.toStdString();
    // The application lies inside a zip, so there is no file of its own to pass on: the form must
    // get a copy, and one outside the received tree.
    EXPECT_FALSE(copy.startsWith(kReceived));
    EXPECT_FALSE(QFileInfo(copy).permissions() &
                 (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    // The folder is closed to writing too. A read-only file alone does not stop a program from
    // replacing it or saving another beside it, since that depends on the folder's permissions.
    EXPECT_FALSE(QFileInfo(QFileInfo(copy).path()).permissions() & QFileDevice::WriteOwner);
    // Loading the copy shows that it is whole and is the right application, not merely a file of
    // the right name.
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(copy)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(QStringLiteral("kyPrincipal")), QStringLiteral("孙七"));

    // Enter on a selected row opens it as well.
    select({QStringLiteral("张三（江苏省环境科学研究院）.xml")});
    // select() changes the selection but not the current cell, which is still on the row
    // double-clicked last. The path expected below therefore shows that Enter goes by the
    // selection.
    window.Table()->setFocus();
    QTest::keyClick(window.Table(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started().size() == 3; }, 10000));
    EXPECT_TRUE(started()[2].endsWith(QStringLiteral("/张三（江苏省环境科学研究院）.xml")));

    // A skipped file has nothing to open.
    doubleClick(QStringLiteral("pom.xml"));
    EXPECT_EQ(dialogs.messageTexts().last(), QStringLiteral("所选的行不是申报文件，没有打开。"));
    EXPECT_EQ(started().size(), 3);
    qunsetenv("QUELT_OFFICE_FORM_PROGRAM");
}

TEST_F(OfficeWindowTest, TheExportedTableIsTheOneQueltCheckWrites)
{
    open({kReceived});
    QTemporaryDir out;
    // quelt-check run beside the folder names the files as the window does.
    QProcess check;
    // Started in the parent folder and given the relative name, quelt-check writes paths that
    // begin with received/, just as the window does. With the same template on both sides the two
    // files can be compared byte for byte.
    check.setWorkingDirectory(QFileInfo(kReceived).path());
    check.start(QStringLiteral(QUELT_CHECK),
                {QStringLiteral("received"), QStringLiteral("--csv"),
                 out.filePath(QStringLiteral("check.csv")), QStringLiteral("--template"),
                 QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml")});
    ASSERT_TRUE(check.waitForFinished(60000));
    QFile checkCsv(out.filePath(QStringLiteral("check.csv")));
    ASSERT_TRUE(checkCsv.open(QIODevice::ReadOnly));

    dialogs.saveFiles.push_back(out.filePath(QStringLiteral("window.csv")));
    window.ExportTableClick();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    // The proposed name is the batch's with .xlsx, but the suffix of the name answered decides the
    // format: here it is .csv.
    EXPECT_EQ(dialogs.saveRequests[0].fileName, QStringLiteral("received.xlsx"));
    QFile windowCsv(out.filePath(QStringLiteral("window.csv")));
    ASSERT_TRUE(windowCsv.open(QIODevice::ReadOnly));
    EXPECT_EQ(windowCsv.readAll(), checkCsv.readAll());
    EXPECT_TRUE(
        dialogs.messageTexts().last().startsWith(QStringLiteral("已把 23 份申报的汇总表写入")));

    // A name without a suffix becomes a workbook, which Python's openpyxl reads; the rows
    // shown are the rows written.
    window.ResultBox()->setCurrentText(QStringLiteral("警告"));
    dialogs.saveFiles.push_back(out.filePath(QStringLiteral("警告")));
    window.ExportTableClick();
    QProcess read;
    // The script prints the workbook as JSON on its standard output, by sheet name and then by
    // rows, which is how it is taken apart below.
    read.start(QStringLiteral(QUELT_PYTHON),
               {QStringLiteral(QUELT_READ_TABLE), QStringLiteral("xlsx"),
                out.filePath(QStringLiteral("警告.xlsx"))});
    ASSERT_TRUE(read.waitForFinished(60000));
    ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
    const QJsonObject book = QJsonDocument::fromJson(read.readAllStandardOutput()).object();
    const QJsonArray rows =
        book[QStringLiteral("汇总")].toObject()[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 5); // the head and four warnings
    // Index 2 is 结果 in the exported order, not in the window's, where it comes first.
    for (int r = 1; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].toArray()[2].toString(), QStringLiteral("警告"));
    EXPECT_TRUE(dialogs.messageTexts().last().contains(QStringLiteral("只含表格中")));

    // A table that cannot be written says so, and nothing is left behind: a missing folder,
    // a device (never replaced by a file), a disk that fills up (a file-size limit).
    const auto refused = [&](const QString& target) {
        // Both ends of the message are checked: that the table was not written, and that nothing
        // was saved. The helper uses only EXPECT, so a failure never skips the lines that put the
        // process's limits back.
        dialogs.saveFiles.push_back(target);
        window.ExportTableClick();
        EXPECT_TRUE(dialogs.messageTexts().last().startsWith(QStringLiteral("汇总表未能写入")))
            << dialogs.messageTexts().last().toStdString();
        EXPECT_TRUE(dialogs.messageTexts().last().endsWith(QStringLiteral("没有保存任何内容。")));
    };
    refused(out.filePath(QStringLiteral("无此文件夹/表.csv")));
    refused(QStringLiteral("/dev/null"));
    // A writer that makes a new file and renames it over the target would turn the device into a
    // regular file if it had the rights, for instance when run as root.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
    {
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored,
        // it lets the write fail with an error instead, as on a full disk, so that the window can
        // report it.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered: an ordinary process may raise it again up to the hard
        // limit, which it could not do once the hard limit was lowered. The limit holds for every
        // file this process writes, hence the narrow scope.
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        refused(out.filePath(QStringLiteral("满.xlsx")));
        refused(out.filePath(QStringLiteral("满.csv")));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    // The pattern also finds a partial or temporary file whose name begins like the target's, not
    // just the target itself.
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("满*")}), QStringList());
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("无此文件夹"))));
}

TEST_F(OfficeWindowTest, PdfExportWritesOneFormPerApplicationAndPrintingPrintsThemAll)
{
    open({kReceived});
    QTemporaryDir out;
    // Three rows are selected but pom.xml is no application, so two forms are written and the
    // message counts 2.
    select({QStringLiteral("李四（南京大学）.xml"), QStringLiteral("孙七（常熟理工学院）.xml"),
            QStringLiteral("pom.xml")});
    dialogs.folders.push_back(out.path());
    window.ExportPdfClick();
    // The export goes on after the click returns, so the progress bar is already up here and is
    // gone once the wait below is over.
    EXPECT_TRUE(window.Progress()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsExporting(); }, 60000));
    EXPECT_FALSE(window.Progress()->isVisible());
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith(
        QStringLiteral("已把 2 份申报的纸质表格导出为 PDF")))
        << dialogs.messageTexts().last().toStdString();
    const QStringList pdfs =
        QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    // QDir::Name sorts by character code, not by pinyin: 孙 (U+5B59) comes before 李 (U+674E).
    EXPECT_EQ(pdfs, (QStringList{QStringLiteral("孙七（常熟理工学院）.pdf"),
                                 QStringLiteral("李四（南京大学）.pdf")}));
    EXPECT_TRUE(pdfText(out.filePath(QStringLiteral("李四（南京大学）.pdf")))
                    .contains(QStringLiteral("长江口湿地修复示范")));

    // Again into the same folder: asked before replacing, and a No writes nothing.
    const QDateTime before = QFileInfo(out.filePath(pdfs[0])).lastModified();
    // The selection has not changed since the first export, so both names are already taken in the
    // folder. One folder and one answer are queued for this one click.
    dialogs.folders.push_back(out.path());
    dialogs.answers.push_back(Dialogs::Answer::No);
    window.ExportPdfClick();
    EXPECT_TRUE(dialogs.messageTexts().last().contains(QStringLiteral("已有 2 个同名的 PDF 文件")));
    EXPECT_FALSE(window.IsExporting());
    // An unchanged time shows that the No came before any file was opened for writing.
    EXPECT_EQ(QFileInfo(out.filePath(pdfs[0])).lastModified(), before);

    // Printing: one job with both forms, each from a new page.
    const QString printed = out.filePath(QStringLiteral("printed.pdf"));
    // Stands in for the preview dialog: it points the printer at a PDF file and paints as the
    // dialog would, so the pages can be read back as text.
    dialogs.previews.queue.push_back([&](QPrinter& printer, const Dialogs::PaintPages& paint) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        paint(&printer);
        return 1;
    });
    window.PrintSelected();
    EXPECT_EQ(dialogs.previews.shown, 1);
    const QString text = pdfText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("长江口湿地修复示范")));
    EXPECT_TRUE(text.contains(QStringLiteral("孙七")));
    // Both names in one file prove a single job. Form feeds mark page ends in the extracted text;
    // the bound is a minimum, since a form may take more than one page.
    EXPECT_GE(text.count(u'\f'), 2);

    // Nothing loadable selected: nothing to print.
    select({QStringLiteral("pom.xml"), QStringLiteral("损坏（镇江学院）.xml")});
    // Two ways of having nothing to print: a file that is no application, and an application too
    // damaged to load. The preview count staying at 1 shows that no empty preview opened.
    window.PrintSelected();
    EXPECT_TRUE(
        dialogs.messageTexts().last().startsWith(QStringLiteral("所选的行中没有能载入的申报")));
    EXPECT_EQ(dialogs.previews.shown, 1);
}

// Many small applications, enough that a check takes a while.
void layBatch(const QString& root, int count)
{
    const QString source = kReceived + QStringLiteral("/01 合格/李四（南京大学）");
    QByteArray application;
    QByteArray attachment;
    // Pairs each file with the array it is read into, so both go through the same lines. They are
    // read once and then written count times.
    for (auto [name, bytes] : {std::pair{QStringLiteral("/李四（南京大学）.xml"), &application},
                               std::pair{QStringLiteral("/申报书.doc"), &attachment}}) {
        QFile file(source + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        *bytes = file.readAll();
    }
    const auto put = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/第%2份").arg(root).arg(i);
        // mkpath makes the parents too, so root itself need not exist yet. Folders are numbered
        // from 0, and as all hold the same application each copy counts as a duplicate of the
        // others.
        ASSERT_TRUE(QDir().mkpath(folder));
        put(folder + QStringLiteral("/李四.xml"), application);
        put(folder + QStringLiteral("/申报书.doc"), attachment);
    }
}

TEST_F(OfficeWindowTest, CancelStopsTheCheckAndKeepsTheTableItHad)
{
    open({kReceived});
    select({QStringLiteral("李四（南京大学）.xml")});
    QTemporaryDir big;
    // Large enough that the check is still running when Cancel is clicked further down; with a
    // small batch it could end first and there would be nothing to cancel.
    layBatch(big.path(), 1500);
    window.OpenPaths({big.path()});
    ASSERT_TRUE(window.IsChecking());
    EXPECT_TRUE(window.Progress()->isVisible());
    EXPECT_TRUE(window.CancelButton()->isVisible());
    // The window answers while the check runs.
    type(window.SearchBox(), QStringLiteral("南京"));
    // The old table stays in use during the check: 5 is the same number the search test finds for
    // 南京 in the received tree.
    EXPECT_EQ(window.Filter()->rowCount(), 5);
    QTest::mouseClick(window.CancelButton(), Qt::LeftButton);
    // Cancelling only asks the check to stop, so its end is waited for like any other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsChecking(); }, 60000));
    // Counts the model's rows and not the filter's, because the search text typed above still
    // hides all but five.
    EXPECT_EQ(window.Model()->rowCount(), 27);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("课题申报收件检查 - received"));
    EXPECT_EQ(window.Summary()->text(),
              QStringLiteral("已取消检查，表格仍是 received 上次的结果。"));
    EXPECT_FALSE(window.CancelButton()->isVisible());
    // The paths go back to the batch whose table is shown, not to the one that was cancelled.
    EXPECT_EQ(window.Paths(), QStringList{kReceived});

    // Not cancelled, the same batch checks whole.
    window.SearchBox()->clear();
    open({big.path()});
    EXPECT_EQ(window.Model()->rowCount(), 1500);
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("课题申报收件检查 - ") + QFileInfo(big.path()).fileName());
}

TEST_F(OfficeWindowTest, ADroppedArchiveOpensAndTheRecentListReopensABatch)
{
    const QString archive = kReceived + QStringLiteral("/13 压缩包/孙七（常熟理工学院）.zip");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(archive)});
    // The event is sent straight to the window, with no drag by the platform. It only points to
    // the mime data, which must therefore outlive both events.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsChecking(); }, 60000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("课题申报收件检查 - 孙七（常熟理工学院）.zip"));
    ASSERT_EQ(window.Model()->rowCount(), 1);
    // Inside an archive the path runs through it: the archive's name first, then the path within.
    EXPECT_EQ(
        window.Model()->Row(0).Path,
        QStringLiteral("孙七（常熟理工学院）.zip/孙七（常熟理工学院）/孙七（常熟理工学院）.xml"));
    EXPECT_TRUE(window.Model()->Row(0).InArchive);

    // A web address is not dropped.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.zip"))});
    QDragEnterEvent refused(QPoint(100, 100), Qt::CopyAction, &web, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());

    open({kReceived});
    const QList<QStringList> recent = TOfficeWindow::RecentBatches();
    // At least two and not exactly two, since the list outlives a window and may hold batches
    // opened before. The newest is first, so the archive opened earlier comes second.
    ASSERT_GE(recent.size(), 2);
    EXPECT_EQ(recent[0], QStringList{kReceived});
    EXPECT_EQ(recent[1], QStringList{archive});
    // The menu's entry of the archive opens it again.
    Q_EMIT window.RecentMenu()->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : window.RecentMenu()->actions())
        if (action->text() == u"孙七（常熟理工学院）.zip")
            entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsChecking(); }, 60000));
    EXPECT_EQ(window.Model()->rowCount(), 1);
    // Opening a batch again moves its entry to the front.
    EXPECT_EQ(TOfficeWindow::RecentBatches()[0], QStringList{archive});
}

TEST_F(OfficeWindowTest, ReCheckingSeesAReplacedSubmissionAndKeepsTheSelection)
{
    QTemporaryDir copy;
    // A folder of the test's own, because one submission is overwritten below.
    const QString batch = copy.filePath(QStringLiteral("收件"));
    layBatch(batch, 3);
    open({batch});
    ASSERT_EQ(window.Model()->rowCount(), 3);
    // The same project from the same unit three times: each warned of the others.
    EXPECT_EQ(window.Model()->Row(1).Result, QStringLiteral("警告"));
    select({QStringLiteral("李四.xml")}); // all three have that name: all selected
    // The clerk replaces one submission with a broken one.
    const QString file = batch + QStringLiteral("/第1份/李四.xml");
    QFile::remove(file);
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<?xml version=\"1.0\" encoding=\"GB2312\"?><kyName>");
    // Closing writes out the buffered bytes. Without it the check could read the file while it is
    // still empty.
    broken.close();
    window.Recheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsChecking(); }, 60000));
    // Finds the row by its folder, since the file name is the same in all three and the order of
    // the rows may change between checks. The slashes keep 第1份 from matching a longer folder name.
    const auto result = [&](const QString& folder) {
        for (const TOfficeRow& row : window.Model()->Rows())
            if (row.Path.contains(folder))
                return row.Result;
        return QString();
    };
    EXPECT_EQ(result(QStringLiteral("/第1份/")), QStringLiteral("有问题"));
    // The two whole submissions that remain still warn of each other.
    EXPECT_EQ(result(QStringLiteral("/第0份/")), QStringLiteral("警告"));
    EXPECT_EQ(window.Table()->selectionModel()->selectedRows().size(), 3);
}

TEST_F(OfficeWindowTest, WithoutATemplateNothingIsCheckedAndTheWindowSaysSo)
{
    // Braces, because with round ones around QString() the line would declare a function instead
    // of a window.
    TOfficeWindow bare{QString()};
    bare.OpenPaths({kReceived});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bare.IsChecking(); }, 60000));
    EXPECT_EQ(bare.Model()->rowCount(), 0);
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith(QStringLiteral("找不到模板 Quelt.xml")));
    EXPECT_EQ(bare.windowTitle(), QStringLiteral("课题申报收件检查"));
}

} // namespace

namespace {

// The check itself stops: once cancelled, no further file is checked.
TEST(OfficeBatchCancel, ACancelledCheckChecksNoMoreFiles)
{
    QTemporaryDir batch;
    layBatch(batch.path(), 200);
    // The flag is set before the call, so the outcome does not hang on timing. The run with false
    // shows that the same batch gives 200 rows, so that 0 in the other can only come from the
    // flag.
    for (const bool cancelled : {false, true}) {
        std::atomic<bool> cancel{cancelled};
        size_t lastDone = 0;
        size_t lastTotal = 0;
        const TOfficeBatch result =
            CheckBatch({batch.path()}, QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"), &cancel,
                       [&](size_t done, size_t total) {
                           lastDone = done;
                           lastTotal = total;
                       });
        EXPECT_EQ(result.Cancelled, cancelled);
        EXPECT_EQ(result.Rows.size(), cancelled ? 0u : 200u);
        if (!cancelled) {
            EXPECT_EQ(lastTotal, 200u);
        }
        EXPECT_EQ(lastDone, cancelled ? 0u : 200u);
    }
}

} // namespace

namespace {

TEST_F(OfficeWindowTest, APathThatCannotBeReadIsARowAndCounted)
{
    QTemporaryDir gone;
    const QString missing = gone.filePath(QStringLiteral("没有这个文件夹"));
    open({missing, kReceived + QStringLiteral("/01 合格")});
    ASSERT_EQ(window.Model()->rowCount(), 3);
    // The missing folder was given first, yet its row comes last, after the two applications of
    // the folder that could be read: 2 + 1 = 3 rows. The title goes by the order given and names
    // the missing folder.
    const TOfficeRow& row = window.Model()->Row(2);
    EXPECT_EQ(row.Type, TOfficeRow::Unreadable);
    EXPECT_EQ(row.Result, QStringLiteral("无法读取"));
    EXPECT_TRUE(row.Path.contains(QStringLiteral("没有这个文件夹"))) << row.Path.toStdString();
    EXPECT_TRUE(window.Summary()->text().endsWith(QStringLiteral("；1 个路径无法读取。")))
        << window.Summary()->text().toStdString();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("课题申报收件检查 - 没有这个文件夹 等 2 项"));
    window.ResultBox()->setCurrentText(QStringLiteral("无法读取"));
    EXPECT_EQ(window.Filter()->rowCount(), 1);
}

// A file whose name is not UTF-8 (a GBK name from a Windows archive unpacked by hand)
// reaches the form through a read-only copy under a name it can open.
TEST_F(OfficeWindowTest, AFileNamedInGbkOpensFromACopy)
{
    QTemporaryDir out;
    qputenv("QUELT_OFFICE_FORM_PROGRAM", QFile::encodeName(WriteFormStandIn(out.path())));
    QTemporaryDir batch;
    const QByteArray gbkName = QByteArray("\xd5\xc5\xc8\xfd.xml"); // 张三 in GBK
    // Joined as bytes: a QString made from the name and encoded again would not give these GBK
    // bytes back. For the same reason the file is written with fopen and not QFile.
    const QByteArray path = QFile::encodeName(batch.path()) + '/' + gbkName;
    QFile source(kReceived + QStringLiteral("/01 合格/李四（南京大学）/李四（南京大学）.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    FILE* file = std::fopen(path.constData(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file), size_t(bytes.size()));
    std::fclose(file);

    // Qt cannot remove a name it cannot decode: the file goes by its bytes.
    const auto removeFile = qScopeGuard([&] { ::unlink(path.constData()); });

    open({batch.path()});
    ASSERT_EQ(window.Model()->rowCount(), 1);
    // Cells follow the order of TableHead(), so index 1 is 文件; the name is shown decoded from GBK.
    EXPECT_EQ(window.Model()->Row(0).Cells[1].Value, QStringLiteral("张三.xml"));
    window.Table()->selectRow(0);
    window.OpenSelected();
    QFile args(out.filePath(QStringLiteral("args")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(args.fileName()).size() > 0; }, 10000))
        << dialogs.messageTexts().join(u'\n').toStdString();
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString copy = QString::fromUtf8(args.readAll()).trimmed();
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/张三.xml"))) << copy.toStdString();
    QFile opened(copy);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), bytes);
    qunsetenv("QUELT_OFFICE_FORM_PROGRAM");
}

} // namespace
