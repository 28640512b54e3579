#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

// A vertically scrolling box with a fixed scroll range, set by the program and not
// derived from what it holds. It never scrolls sideways. It holds one content widget that
// is as wide as the visible area and as high as the range (at least the visible height),
// moved up by the scroll position. A control that gets the focus is scrolled into view.
//
// Each wheel step over the box or any child that leaves the wheel alone moves the
// position by 10 pixels, and is reported by MouseWheelDown or MouseWheelUp.
class TdxDNScrollBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int WheelStep = 10; // pixels per wheel step

    explicit TdxDNScrollBox(QWidget* parent = nullptr);

    // Takes ownership; the previous content is deleted. The box starts with an empty one.
    void SetContent(QWidget* content);
    QWidget* Content() const { return FContent; }

    void SetVertRange(int range);
    int VertRange() const { return FRange; }
    int VertPosition() const;
    // Clamped to [0, max(0, range - visible height)].
    void SetVertPosition(int position);
    int VisibleHeight() const;

    // Scrolls as little as needed so that the control, inside the content, is seen.
    void ScrollInView(QWidget* control);

Q_SIGNALS:
    void MouseWheelDown();
    void MouseWheelUp();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateRange();
    void layoutContent();

    QPointer<QWidget> FContent;
    int FRange = 0;
    int FWheelRest = 0; // angle delta not yet worth a whole step
};
