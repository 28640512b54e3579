#pragma once

#include <QTableWidget>
#include <QTreeWidget>

// The list view in its report style: rows of columns, no tree decoration.
class TListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TListView(QWidget* parent = nullptr);
};

class TStringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr) : QTableWidget(parent) {}
};
