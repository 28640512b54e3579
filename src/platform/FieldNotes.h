#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTimer>

class TCustomMemo;

// What a field says about the text the user brings when it does not fit: a note beside the
// field, never a modal box, and the live count of a memo against its limit. The limits
// count code-page-936 bytes; the user counts 字, two bytes to one.
namespace fieldnotes {

// "超出限制，只粘贴了前 N 个字": N characters of what was pasted, dropped or committed went in.
QString cutNote(qsizetype keptCharacters);
// The characters a user sees in text: a surrogate pair is one.
qsizetype characterCount(QStringView text);
// 字 of a byte count as the captions count them: two bytes one 字, a last odd byte a whole.
qsizetype ziOf(qsizetype bytes);
// "已输入 N 字，限 L 字".
QString countText(qsizetype bytes, qsizetype limitBytes);

} // namespace fieldnotes

// A tooltip-like note shown just under a field of a window, for a few seconds; it takes
// neither the focus nor a click. One at a time in a window: a new note replaces it.
class TFieldNote final : public QLabel
{
    Q_OBJECT

public:
    // Shows text under field (over it when there is no room below) in field's window.
    static void Show(QWidget* field, const QString& text);
    // The note now shown in window, or nullptr.
    static TFieldNote* Shown(const QWidget* window);
    // The field the note speaks of.
    QWidget* Field() const { return FField; }

    static constexpr int kShownMs = 6000;

private:
    explicit TFieldNote(QWidget* window);
    void place();

    QPointer<QWidget> FField;
    QTimer* FHide;
};

// The live count beside a memo: "已输入 N 字，限 L 字", red once N reaches L. Follows the memo's
// text and limit; shows nothing while the memo has no limit. Too narrow for one line, it
// breaks after "，", never inside a number.
class TMemoCount final : public QLabel
{
    Q_OBJECT

public:
    TMemoCount(TCustomMemo* memo, QWidget* parent);
    // Whether the count stands at the limit (drawn red).
    bool AtLimit() const { return FAtLimit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recount();

    TCustomMemo* FMemo;
    bool FAtLimit = false;
};
