/*
 * Feeds a batch's rows to a Qt table view and sorts and filters them through a proxy. SetRows
 * takes the rows over, forgets the old sort keys and builds one search text per row. After that
 * the view reads cells through the column map, while the proxy asks Less and Matches about source
 * rows. Rows, search texts and sort keys share one index, the source row, so they must change
 * together. Less fills the keys on first use although it is const, so calls must stay on one
 * thread.
 */
#include "ResultsModel.h"

#include "application/FieldTable.h"

#include <QBrush>
#include <QColor>
#include <QLocale>

namespace {

constexpr int kResultColumn = 2; // in the summary table

} // namespace

QColor ResultColour(const QString& result)
{
    if (result == u"有问题")
        return QColor(0xf6, 0xc9, 0xc6);
    if (result == u"警告")
        return QColor(0xfb, 0xe8, 0xa6);
    return {};
}

TResultsModel::TResultsModel(QObject* parent)
    : QAbstractTableModel(parent), FCollator(QLocale(QLocale::Chinese, QLocale::China))
{
    FCollator.setNumericMode(true);
    const QStringList table = TableHead();
    // The result column moves to the front and the rest keep their order: four table columns 0, 1,
    // 2, 3 are mapped as 2, 0, 1, 3. FKeys is indexed by this view column, not by the table's.
    FTableColumn.push_back(kResultColumn);
    for (int c = 0; c < table.size(); ++c)
        if (c != kResultColumn)
            FTableColumn.push_back(c);
    for (const int c : FTableColumn)
        FHead << table[c];
    FKeys.resize(FTableColumn.size());
}

void TResultsModel::SetRows(std::vector<TOfficeRow> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    // Keys belong to the old rows by position; kept, they would sort by old texts or be indexed
    // past their end.
    for (auto& keys : FKeys)
        keys.reset();
    // Names, units and titles: the folder, the file, the project, the unit, its leader.
    std::vector<int> searched = {0, 1};
    for (const char16_t* key : {u"kyName", u"declareDept", u"kyPrincipal"})
        searched.push_back(TableColumn(key));
    FSearchText.clear();
    FSearchText.reserve(FRows.size());
    for (const TOfficeRow& row : FRows) {
        QString text;
        // The line break keeps a search from matching across two cells: "ab" and "cd" do not yield
        // "bc". A negative column becomes a huge size_t and is skipped, like one past the end of a
        // short row.
        for (const int c : searched)
            if (size_t(c) < row.Cells.size())
                text += row.Cells[size_t(c)].Value + u'\n';
        FSearchText.push_back(text.toLower());
    }
    endResetModel();
}

int TResultsModel::ColumnOf(const QString& head) const
{
    return int(FHead.indexOf(head));
}

int TResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FHead.size());
}

const TCell& TResultsModel::cell(int row, int column) const
{
    // Static because a reference is returned; a row with too few cells shows blanks there.
    static const TCell empty;
    const std::vector<TCell>& cells = FRows[size_t(row)].Cells;
    const size_t c = size_t(FTableColumn[size_t(column)]);
    return c < cells.size() ? cells[c] : empty;
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const TCell& c = cell(index.row(), index.column());
        if (role == Qt::ToolTipRole && c.Value.size() < 20)
            return {};
        return c.Value;
    }
    case Qt::BackgroundRole:
        // Other results give an invalid colour and so no brush. The first column is drawn slightly
        // darker than the rest of its row.
        if (const QColor colour = ResultColour(Row(index.row()).Result); colour.isValid())
            return QBrush(index.column() == 0 ? colour.darker(108) : colour);
        return {};
    case Qt::TextAlignmentRole:
        if (cell(index.row(), index.column()).Type == TCell::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < FHead.size() ? FHead[section] : QVariant();
    return section + 1;
}

bool TResultsModel::Less(int left, int right, int column, Qt::SortOrder order) const
{
    const TCell& a = cell(left, column);
    const TCell& b = cell(right, column);
    // Empty cells go last whichever way the column is sorted, as spreadsheets put them (the
    // proxy reverses the order of the others when descending).
    if (a.Value.isEmpty() != b.Value.isEmpty())
        return order == Qt::AscendingOrder ? b.Value.isEmpty() : a.Value.isEmpty();
    if (a.Type == b.Type && a.Type == TCell::Number)
        return a.Amount < b.Amount;
    if (a.Type == b.Type && a.Type == TCell::Date)
        return a.Day < b.Day;
    // A number or a date before text in its column (empty cells included).
    if ((a.Type == TCell::Text) != (b.Type == TCell::Text))
        return a.Type != TCell::Text;
    std::optional<std::vector<QCollatorSortKey>>& keys = FKeys[size_t(column)];
    if (!keys) {
        // Made once a column, when it is first sorted by: comparing keys is a byte
        // comparison, collating the texts each time would be many times slower.
        keys.emplace();
        keys->reserve(FRows.size());
        for (int r = 0; r < int(FRows.size()); ++r)
            keys->push_back(FCollator.sortKey(cell(r, column).Value));
    }
    const int collated = (*keys)[size_t(left)].compare((*keys)[size_t(right)]);
    // Equal texts fall back to source row order, which a descending sort reverses.
    return collated != 0 ? collated < 0 : left < right;
}

bool TResultsModel::Matches(int row, const QString& lowered) const
{
    return FSearchText[size_t(row)].contains(lowered);
}

TResultsFilter::TResultsFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Changed source data does not make the proxy sort or filter again by itself; the setters
    // below ask for filtering.
    setDynamicSortFilter(false);
}

const TResultsModel* TResultsFilter::results() const
{
    // The cast is unchecked: the source must be a TResultsModel, set before any sorting or
    // filtering.
    return static_cast<const TResultsModel*>(sourceModel());
}

void TResultsFilter::SetResult(const QString& result)
{
    if (result == FResult)
        return;
    FResult = result;
    invalidateRowsFilter();
}

void TResultsFilter::SetSearch(const QString& text)
{
    if (text == FSearch)
        return;
    FSearch = text;
    // FSearch stays as typed, for Search() and the test above; "  ABC " is matched as "abc", and
    // spaces alone match every row.
    FLowered = text.trimmed().toLower();
    invalidateRowsFilter();
}

bool TResultsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Both indexes are the source's. The order is passed on because Less needs it to keep empty
    // cells last.
    return results()->Less(left.row(), right.row(), left.column(), sortOrder());
}

bool TResultsFilter::filterAcceptsRow(int row, const QModelIndex&) const
{
    const TResultsModel* model = results();
    if (!FResult.isEmpty() && model->Row(row).Result != FResult)
        return false;
    return FLowered.isEmpty() || model->Matches(row, FLowered);
}
