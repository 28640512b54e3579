#pragma once

#include "platform/FlatLook.h"

#include <QLineEdit>

class TLineTextValidator;

// Flat single-line edit: white when idle, its focus colour while focused, a thin border.
// The length limit counts code-page-936 bytes and applies to what the user types or
// pastes, as does the character filter; text set by the program is shown whole. No
// character that XML cannot hold ever arrives (LineByteLimit.h). A paste cut to the limit
// says so in a note under the edit; an input method's commit goes in whole or not at all.
class TCustomFlatEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorFocused READ ColorFocused WRITE SetColorFocused)
    Q_PROPERTY(QColor ColorBorder READ ColorBorder WRITE SetColorBorder)
    Q_PROPERTY(QColor ColorFlat READ ColorFlat WRITE SetColorFlat)

public:
    explicit TCustomFlatEdit(QWidget* parent = nullptr);

    QColor ColorFocused() const { return FColors.focused; }
    void SetColorFocused(const QColor& color);
    QColor ColorBorder() const { return FColors.border; }
    void SetColorBorder(const QColor& color);
    QColor ColorFlat() const { return FColors.flat; }
    void SetColorFlat(const QColor& color);

    // 0: no limit.
    void SetMaxLength(int bytes);
    int MaxLength() const;
    // Which characters the user may add, however they come (typed, pasted, dropped, an
    // input method); nullptr: every one.
    void SetCharFilter(bool (*filter)(QChar));

    QString Text() const { return text(); }
    // The program's text, shown whole (setText() is taken as the user's: the accessibility
    // interface sets text through it).
    void SetText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void updateBackground();

    FlatColors FColors;
    TLineTextValidator* FLimit;
    bool FFocused = false;
};

class TFlatEdit : public TCustomFlatEdit
{
    Q_OBJECT

public:
    explicit TFlatEdit(QWidget* parent = nullptr) : TCustomFlatEdit(parent) {}
};

// A flat edit holding a decimal number, shown in the regional format.
class TFlatSpinEditFloat : public TCustomFlatEdit
{
    Q_OBJECT

public:
    explicit TFlatSpinEditFloat(QWidget* parent = nullptr);

    // The number the text holds; 0 when it holds none.
    double Value() const;
    void SetValue(double value);
};

// The plain single-line edit, with the same byte limit.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent = nullptr);

    void SetMaxLength(int bytes);
    int MaxLength() const;

    QString Text() const { return text(); }
    void SetText(const QString& text);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    TLineTextValidator* FLimit;
};
