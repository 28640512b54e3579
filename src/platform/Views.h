#pragma once

#include <QTableWidget>
#include <QTreeWidget>

// The list view in its report style: rows of columns, no tree decoration.
class TListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TListView(QWidget* parent = nullptr);

    // A note drawn in the middle of the view while it has no rows (none when empty).
    void SetEmptyText(const QString& text);
    const QString& EmptyText() const { return FEmptyText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FEmptyText;
};

class TStringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr) : QTableWidget(parent) {}
};
