#pragma once

#include "check/OfficeBatch.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QSortFilterProxyModel>

#include <optional>
#include <vector>

// The batch's rows as a table: 结果 first, then the summary table's columns in their order.
// Cells are drawn from the rows as they are; nothing is made per cell.
class TResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TResultsModel(QObject* parent = nullptr);

    void SetRows(std::vector<TOfficeRow> rows);
    const std::vector<TOfficeRow>& Rows() const { return FRows; }
    const TOfficeRow& Row(int row) const { return FRows[size_t(row)]; }
    // The column headed so, or -1.
    int ColumnOf(const QString& head) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Natural order: numbers by value, dates by day, text as the Chinese collation orders
    // it with runs of digits read as numbers ("第2批" before "第10批").
    // Empty cells last either way.
    bool Less(int left, int right, int column, Qt::SortOrder order = Qt::AscendingOrder) const;
    // Whether the row's names, units or titles hold text (already lower-cased).
    bool Matches(int row, const QString& lowered) const;

private:
    const TCell& cell(int row, int column) const;

    QStringList FHead;
    std::vector<int> FTableColumn; // view column -> summary table column
    std::vector<TOfficeRow> FRows;
    std::vector<QString> FSearchText; // per row, lower-cased
    QCollator FCollator;
    mutable std::vector<std::optional<std::vector<QCollatorSortKey>>> FKeys; // per column
};

// Sorts by TResultsModel::Less, keeps the rows of one result (all when empty) whose text
// matches the search.
class TResultsFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TResultsFilter(QObject* parent = nullptr);

    void SetResult(const QString& result);
    void SetSearch(const QString& text);
    const QString& Result() const { return FResult; }
    const QString& Search() const { return FSearch; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    const TResultsModel* results() const;
    QString FResult;
    QString FSearch;
    QString FLowered;
};

// The colours of a result's rows: light red for 有问题, light yellow for 警告.
QColor ResultColour(const QString& result);
