#pragma once

#include <QPushButton>

// Push buttons of the two component packs; they differ in their default size. Both take
// the focus, and Enter on a focused button clicks it as Space does.
class TdxButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TdxButton(QWidget* parent = nullptr) : TdxButton(QString(), parent) {}
    explicit TdxButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TXpButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TXpButton(QWidget* parent = nullptr) : TXpButton(QString(), parent) {}
    explicit TXpButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
