// The office window's table with a big batch: 10,000 rows opened (shown and drawn), sorted
// by the file name and filtered by a search, against a plain QTableView over a
// QSortFilterProxyModel of a model holding the same strings.
//
// The project side is the window itself (TOfficeWindow::ShowBatch with the rows a check
// gives, its table, its natural-order sort through the collation's keys, its search over
// names, units and titles); the floor is Qt's plain view, its proxy's default string
// comparison and a fixed-string filter on the file column. Each step ends with the view's
// viewport drawn (repaint); twenty pages scrolled through the sorted table are timed apart
// (not in the sum). Offscreen, runs alternated, each side first in every other
// pair; medians of RUNS.
//
//   office-table-bench [ROWS [RUNS]]     defaults: 10000 rows, 9 runs each
#include "BenchSupport.h"

#include "OfficeWindow.h"
#include "ResultsModel.h"

#include "application/FieldTable.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const QString kHanzi =
    QStringLiteral("太湖蓝藻水华预警技术研究江苏省环境科学研究院南京大学河海大学"
                   "东南大学苏州大学污染防治固体废物资源化利用生态修复土壤地下水");

QString words(QRandomGenerator& random, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += kHanzi[int(random.bounded(kHanzi.size()))];
    return text;
}

// Rows as a check gives them: the summary table's cells, a result and a few findings.
std::vector<TOfficeRow> makeRows(int count)
{
    QRandomGenerator random(20270102);
    const QStringList head = TableHead();
    const QString results[] = {QStringLiteral("通过"), QStringLiteral("警告"),
                               QStringLiteral("有问题")};
    std::vector<TOfficeRow> rows(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        TOfficeRow& row = rows[size_t(r)];
        row.Result = results[random.bounded(3)];
        const QString person = words(random, 2);
        const QString unit = words(random, 6);
        row.Path =
            QStringLiteral("收件/第%1批/%2（%3）/%2（%3）.xml").arg(r % 40).arg(person, unit);
        row.Cells.resize(size_t(head.size()));
        row.Cells[0].Value = QStringLiteral("收件/第%1批/%2（%3）").arg(r % 40).arg(person, unit);
        row.Cells[1].Value = QStringLiteral("%1（%2）第%3份.xml").arg(person, unit).arg(r);
        row.Cells[2].Value = row.Result;
        const int findings = row.Result == u"通过" ? 0 : int(random.bounded(1, 4));
        row.Cells[3].Type = TCell::Number;
        row.Cells[3].Amount = findings;
        row.Cells[3].Value = QString::number(findings);
        QStringList texts;
        for (int f = 0; f < findings; ++f)
            texts << QStringLiteral("课题名称：") + words(random, 12);
        row.Cells[4].Value = texts.join(u'；');
        int c = kFirstFieldColumn;
        for (const TField& field : Fields()) {
            TCell& cell = row.Cells[size_t(c++)];
            if (field.key() == u"declareDept")
                cell.Value = unit;
            else if (field.key() == u"kyPrincipal")
                cell.Value = person;
            else if (field.Kind == TFieldKind::Amount) {
                cell.Type = TCell::Number;
                cell.Amount = double(random.bounded(1000)) / 10;
                cell.Value = QString::number(cell.Amount);
            } else
                cell.Value = words(random, field.Kind == TFieldKind::Memo ? 40 : 8);
        }
        row.Cells.back().Type = TCell::Number;
        row.Cells.back().Value = QStringLiteral("2");
        row.Cells.back().Amount = 2;
    }
    return rows;
}

// The floor's model: the same strings, nothing else.
class PlainModel : public QAbstractTableModel
{
public:
    void setRows(std::vector<QStringList> rows, QStringList head)
    {
        beginResetModel();
        FRows = std::move(rows);
        FHead = std::move(head);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(FHead.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return FRows[size_t(index.row())][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? QVariant(FHead[section]) : QVariant(section + 1);
    }

private:
    std::vector<QStringList> FRows;
    QStringList FHead;
};

struct Times
{
    double open = 0;
    double sort = 0;
    double filter = 0;
    double scroll = 0;
    double total() const { return open + sort + filter; }
};

// Twenty pages down the sorted table, each drawn.
void scrollThrough(QTableView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    for (int i = 1; i <= 20; ++i) {
        bar->setValue(bar->maximum() * i / 20);
        view.viewport()->repaint();
    }
}

double since(QElapsedTimer& timer)
{
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return seconds;
}

Times runProject(const std::vector<TOfficeRow>& source, int* shown)
{
    TOfficeWindow window{QString()};
    window.show();
    QCoreApplication::processEvents();
    TOfficeBatch batch;
    batch.Paths = {QStringLiteral("收件")};
    batch.Rows = source; // copied before the clock starts
    Times times;
    QElapsedTimer timer;
    timer.start();
    window.ShowBatch(std::move(batch));
    window.Table()->viewport()->repaint();
    times.open = since(timer);
    window.Table()->sortByColumn(window.Model()->ColumnOf(QStringLiteral("文件")),
                                 Qt::AscendingOrder);
    window.Table()->viewport()->repaint();
    times.sort = since(timer);
    scrollThrough(*window.Table());
    times.scroll = since(timer);
    window.SearchBox()->setText(QStringLiteral("南京"));
    window.Table()->viewport()->repaint();
    times.filter = since(timer);
    *shown = window.Filter()->rowCount();
    return times;
}

Times runFloor(const std::vector<QStringList>& source, const QStringList& head, int* shown)
{
    QTableView view;
    view.resize(1200, 700);
    view.show();
    QCoreApplication::processEvents();
    PlainModel model;
    QSortFilterProxyModel proxy;
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(head.indexOf(QStringLiteral("文件")));
    std::vector<QStringList> rows = source;
    Times times;
    QElapsedTimer timer;
    timer.start();
    model.setRows(std::move(rows), head);
    proxy.setSourceModel(&model);
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.viewport()->repaint();
    times.open = since(timer);
    view.sortByColumn(int(head.indexOf(QStringLiteral("文件"))), Qt::AscendingOrder);
    view.viewport()->repaint();
    times.sort = since(timer);
    scrollThrough(view);
    times.scroll = since(timer);
    proxy.setFilterFixedString(QStringLiteral("南京"));
    view.viewport()->repaint();
    times.filter = since(timer);
    *shown = proxy.rowCount();
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;

    const std::vector<TOfficeRow> rows = makeRows(count);
    // The floor's strings: the same cells in the window's column order (结果 first).
    TResultsModel columns;
    QStringList head;
    for (int c = 0; c < columns.columnCount(); ++c)
        head << columns.headerData(c, Qt::Horizontal).toString();
    std::vector<QStringList> strings;
    strings.reserve(rows.size());
    const QStringList table = TableHead();
    for (const TOfficeRow& row : rows) {
        QStringList cells;
        for (const QString& name : head)
            cells << row.Cells[size_t(table.indexOf(name))].Value;
        strings.push_back(cells);
    }

    std::vector<Times> project;
    std::vector<Times> floor;
    int shownProject = 0;
    int shownFloor = 0;
    runProject(rows, &shownProject); // warm: fonts, glyphs, the collator
    runFloor(strings, head, &shownFloor);
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            project.push_back(runProject(rows, &shownProject));
            floor.push_back(runFloor(strings, head, &shownFloor));
        } else {
            floor.push_back(runFloor(strings, head, &shownFloor));
            project.push_back(runProject(rows, &shownProject));
        }
    }
    std::printf(
        "rows shown after the search: project %d (names, units, titles), floor %d (file names)\n",
        shownProject, shownFloor);
    const auto report = [&](const std::string& step, auto pick) {
        std::vector<double> p;
        std::vector<double> f;
        for (const Times& t : project)
            p.push_back(pick(t));
        for (const Times& t : floor)
            f.push_back(pick(t));
        const double mp = bench::median(p);
        const double mf = bench::median(f);
        bench::printResult("office table " + std::to_string(count) + " rows: " + step,
                           bench::formatSeconds(mp), bench::formatSeconds(mf), mp / mf);
    };
    report("open, sort and filter", [](const Times& t) { return t.total(); });
    report("open", [](const Times& t) { return t.open; });
    report("sort by file name", [](const Times& t) { return t.sort; });
    report("filter by a search", [](const Times& t) { return t.filter; });
    report("scroll twenty pages", [](const Times& t) { return t.scroll; });
    return 0;
}
