/*
 * Gives text fields two ways to speak about a byte limit: a passing note laid over the window, and
 * a running count beside a memo. The note is created on first use as a direct child of the field's
 * window, found again by its object name, and then filled, placed, raised and timed on each call.
 * The count recomputes itself from the memo's change signals and paints its own text. Both take
 * their wording and their arithmetic from the helpers in fieldnotes.
 */
#include "platform/FieldNotes.h"

#include "platform/Memos.h"

#include <QPainter>

#include <algorithm>

namespace fieldnotes {

QString cutNote(qsizetype keptCharacters)
{
    return QStringLiteral("超出限制，只粘贴了前 %1 个字").arg(keptCharacters);
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound is tested before the next unit is read, so a high surrogate at the very end,
        // or any unpaired one, counts as one character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

qsizetype ziOf(qsizetype bytes)
{
    // Rounds up: 4 bytes give 2, 5 bytes give 3.
    return (bytes + 1) / 2;
}

QString countText(qsizetype bytes, qsizetype limitBytes)
{
    return QStringLiteral("已输入 %1 字，限 %2 字").arg(ziOf(bytes)).arg(limitBytes / 2);
}

} // namespace fieldnotes

namespace {

const QString kNoteName = QStringLiteral("FieldNote");

} // namespace

TFieldNote::TFieldNote(QWidget* window) : QLabel(window), FHide(new QTimer(this))
{
    setObjectName(kNoteName);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    FHide->setSingleShot(true);
    connect(FHide, &QTimer::timeout, this, &QWidget::hide);
}

void TFieldNote::Show(QWidget* field, const QString& text)
{
    QWidget* window = field ? field->window() : nullptr;
    if (!window)
        return;
    auto* note = window->findChild<TFieldNote*>(kNoteName, Qt::FindDirectChildrenOnly);
    if (!note)
        note = new TFieldNote(window);
    note->FField = field;
    note->setText(text);
    note->setAccessibleName(text);
    // The size must be settled before place(), which reads width() and height() to keep the note
    // inside the window.
    note->adjustSize();
    note->place();
    note->raise();
    note->show();
    // Starting a running timer restarts it, so a replacement text gets its full time.
    note->FHide->start(kShownMs);
}

TFieldNote* TFieldNote::Shown(const QWidget* window)
{
    auto* note =
        window ? window->findChild<TFieldNote*>(kNoteName, Qt::FindDirectChildrenOnly) : nullptr;
    return note && note->isVisible() ? note : nullptr;
}

void TFieldNote::place()
{
    QWidget* window = parentWidget();
    // FField turns null once the field is destroyed.
    if (!FField || !window)
        return;
    const QRect field(FField->mapTo(window, QPoint(0, 0)), FField->size());
    QPoint at(field.left(), field.bottom() + 2);
    // In a window 200 high, a field ending at 189 puts a note 20 high at 191; it would reach 211,
    // so it goes above the field.
    if (at.y() + height() > window->height())
        at.setY(field.top() - height() - 2);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // note wider than the window starts at 0.
    at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - width())));
    at.setY(std::max(0, at.y()));
    move(at);
}

TMemoCount::TMemoCount(TCustomMemo* memo, QWidget* parent) : QLabel(parent), FMemo(memo)
{
    setFocusPolicy(Qt::NoFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    connect(memo, &QPlainTextEdit::textChanged, this, &TMemoCount::recount);
    connect(memo, &TCustomMemo::LimitChanged, this, &TMemoCount::recount);
    recount();
}

void TMemoCount::recount()
{
    const int limit = FMemo->MaxLength();
    const qsizetype bytes = FMemo->ByteLength();
    // Compares the rounded numbers the user reads: with a limit of 100, 99 bytes already count as
    // 50 of 50.
    const bool atLimit = limit > 0 && fieldnotes::ziOf(bytes) >= limit / 2;
    setText(limit > 0 ? fieldnotes::countText(bytes, limit) : QString());
    if (atLimit != FAtLimit) {
        FAtLimit = atLimit;
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, atLimit ? QColor(Qt::red) : QColor(Qt::black));
        setPalette(colours);
    }
}

void TMemoCount::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const QString shown = text();
    const qsizetype comma = shown.indexOf(u'，');
    if (painter.fontMetrics().horizontalAdvance(shown) <= area.width() || comma < 0) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        return;
    }
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     shown.first(comma + 1) + u'\n' + shown.sliced(comma + 1));
}
