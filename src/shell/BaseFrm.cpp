#include "shell/BaseFrm.h"

#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Views.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Unit-wide: whether window transparency was found. Set by every FormCreate.
bool layeredApiAvailable = false;

// The property names the control that a filtered object stands for: the line edit of an editable
// list points back to its list.
constexpr char BoundProperty[] = "quelt_senderKeyDownControl";
constexpr char DragName[] = "quelt_mouseDrag";

// The keypad modifier is left out on purpose of the test, so Enter on the number pad still moves
// the focus.
constexpr Qt::KeyboardModifiers ShiftState =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// One kind of control: its bit, its test and its way of clearing. clear casts without a check, so
// belongs must have accepted the same object first; what belongs accepts must also be a widget, as
// DisableOrEnabledControl casts it to one.
struct KindRule
{
    TBaseForm::ControlKind kind;
    bool (*belongs)(QObject*);
    void (*clear)(QObject*);
};

// In ascending bit order: a component is tested against every kind of the set.
const std::array<KindRule, 6> kindRules{{
    {TBaseForm::ckEdit,
     [](QObject* o) { return qobject_cast<TFlatEdit*>(o) || qobject_cast<TEdit*>(o); },
     [](QObject* o) { static_cast<QLineEdit*>(o)->setText(QString()); }},
    {TBaseForm::ckCombo, [](QObject* o) { return qobject_cast<TComboBox*>(o) != nullptr; },
     [](QObject* o) { static_cast<TComboBox*>(o)->SetItemIndex(-1); }},
    {TBaseForm::ckMemo,
     [](QObject* o) { return qobject_cast<TMemo*>(o) || qobject_cast<TFlatMemo*>(o); },
     [](QObject* o) { static_cast<TCustomMemo*>(o)->ClearLines(); }},
    {TBaseForm::ckGrid, [](QObject* o) { return qobject_cast<TStringGrid*>(o) != nullptr; },
     [](QObject* o) {
         auto* grid = static_cast<TStringGrid*>(o);
         grid->setRowCount(1);
         for (int column = 0; column < grid->columnCount(); ++column) {
             if (QTableWidgetItem* cell = grid->item(0, column))
                 cell->setText(QString());
         }
     }},
    {TBaseForm::ckListView, [](QObject* o) { return qobject_cast<TListView*>(o) != nullptr; },
     [](QObject* o) {
         for (QTreeWidgetItemIterator it(static_cast<TListView*>(o)); *it; ++it) {
             for (int column = 0; column < (*it)->columnCount(); ++column)
                 (*it)->setText(column, QString());
         }
     }},
    {TBaseForm::ckSpinFloat,
     [](QObject* o) { return qobject_cast<TFlatSpinEditFloat*>(o) != nullptr; },
     [](QObject* o) { static_cast<TFlatSpinEditFloat*>(o)->SetValue(0); }},
}};

// Every object the container holds, at any depth, guarded: clearing a grid may delete
// widgets further down the list.
QList<QPointer<QObject>> ownedComponents(QObject* container)
{
    QList<QPointer<QObject>> result;
    const QList<QObject*> children = container->findChildren<QObject*>();
    result.reserve(children.size());
    for (QObject* child : children)
        result << child;
    return result;
}

// Steps a list's selection one on, from the last item back to the first and from no
// selection to the first; an empty list keeps nothing selected.
template <typename Combo> void stepSelection(Combo* combo)
{
    const int index = combo->ItemIndex();
    // With three items, 2 goes back to 0, and no selection, -1, becomes 0 through the plus one.
    combo->SetItemIndex(index == combo->ItemCount() - 1 ? 0 : index + 1);
}

bool hasTitle(Qt::WindowFlags flags)
{
    const Qt::WindowType type = Qt::WindowType(int(flags & Qt::WindowType_Mask));
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return false;
    if (flags & Qt::FramelessWindowHint)
        return false;
    // Without the customize hint the window gets its default decoration, title included; with it,
    // the title hint decides.
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowTitleHint);
}

// Reads a style from a window that stores none of its own. The window type is compared as a whole,
// because Qt::Tool contains the bits of Qt::Dialog and a bit test would mix them up.
TBaseForm::TFormBorderStyle styleFromFlags(Qt::WindowFlags flags)
{
    if (flags & Qt::FramelessWindowHint)
        return TBaseForm::bsNone;
    switch (Qt::WindowType(int(flags & Qt::WindowType_Mask))) {
    case Qt::Tool:
        return TBaseForm::bsToolWindow;
    case Qt::Dialog:
        return TBaseForm::bsDialog;
    default:
        return TBaseForm::bsSizeable;
    }
}

bool sizeable(TBaseForm::TFormBorderStyle style)
{
    return style == TBaseForm::bsSizeable || style == TBaseForm::bsSizeToolWin;
}

void setHeightKeepingFixed(QWidget* window, int height)
{
    // Equal limits mean a fixed height. A plain resize would be held at the old value, so the
    // limits have to move along.
    if (window->minimumHeight() == window->maximumHeight())
        window->setFixedHeight(height);
    else
        window->resize(window->width(), height);
}

void setFlagsKeepingShown(QWidget* window, Qt::WindowFlags flags)
{
    // New flags hide a shown window.
    const bool shown = window->isVisible();
    window->setWindowFlags(flags);
    if (shown)
        window->show();
}

// Moves a control, or a window, with the mouse until the left button is released.
class MouseDrag final : public QObject
{
public:
    // A child of its target, so it goes when the target goes. It records where the mouse and the
    // target started, and each move is worked out from there.
    explicit MouseDrag(QWidget* target)
        : QObject(target), FTarget(target), FStartMouse(QCursor::pos()), FStartPos(target->pos())
    {
        setObjectName(QLatin1String(DragName));
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The release can go unseen; a move without the left button then ends the drag instead
            // of leaving the control stuck to the mouse.
            if (!(mouse->buttons() & Qt::LeftButton)) {
                finish();
                return false;
            }
            // A mouse that went from (500, 300) to (520, 310) puts a control that began at (40,
            // 40) at (60, 50). Using the total distance keeps rounding or lost moves from adding
            // up.
            FTarget->move(FStartPos + (mouse->globalPosition().toPoint() - FStartMouse));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            finish();
        // The release is passed on, so the control that was pressed sees its button come up.
        return false;
    }

private:
    void finish()
    {
        // The filter goes at once, the object later, because this runs inside its own eventFilter.
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QWidget* FTarget;
    QPoint FStartMouse;
    QPoint FStartPos;
};

} // namespace

// Sees each key pressed in the form before the focused control does.
class TBaseForm::KeyPreview final : public QObject
{
public:
    explicit KeyPreview(TBaseForm* form) : QObject(form), FForm(form)
    {
        qApp->installEventFilter(this);
    }
    ~KeyPreview() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt also sends a key to the native window object before the widget; that one is not a
        // widget and is passed over.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Application filters see a key again at each parent it travels to; take it once,
        // where it starts.
        const QWidget* focus = QApplication::focusWidget();
        // With no focus widget the key starts at the window itself.
        if (focus ? widget != focus : widget != FForm->window())
            return false;
        // Each form has its own preview on the application, so keys of other forms must be left to
        // theirs.
        if (widget != FForm && !FForm->isAncestorOf(widget))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        FForm->FormKeyDown(widget, key->key(), key->modifiers());
        // The key goes on to the control even when the form has acted on it.
        return false;
    }

private:
    TBaseForm* FForm;
};

TBaseForm::TBaseForm(QWidget* parent) : QWidget(parent), FKeyPreview(new KeyPreview(this))
{
    setWindowTitle(QStringLiteral("BaseForm"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(239, 233, 224));
    setPalette(palette);
    // A child widget does not paint its window colour by itself, so the form needs this when it is
    // placed inside another.
    setAutoFillBackground(true);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    resize(350, 255);
    // Comes after resize, because it takes the current size and, for a dialog, fixes the window at
    // it: 350 by 255.
    SetBorderStyle(bsDialog);
}

TBaseForm::~TBaseForm() = default;

// Clears the controls inside the container that match one of the kinds, a set of bits. The
// container itself is not touched.
void TBaseForm::ClearText(QObject* container, ControlKinds kinds)
{
    if (!container || kinds == 0)
        return;
    for (const QPointer<QObject>& component : ownedComponents(container)) {
        for (const KindRule& rule : kindRules) {
            // The pointer is tested for each rule, since an earlier clear may have deleted the
            // component.
            if (component && (kinds & rule.kind) && rule.belongs(component))
                rule.clear(component);
        }
    }
}

// Makes the same walk as ClearText, but sets the enabled state; controls of other kinds keep
// theirs.
void TBaseForm::DisableOrEnabledControl(QObject* container, bool enabled, ControlKinds kinds)
{
    if (!container || kinds == 0)
        return;
    for (const QPointer<QObject>& component : ownedComponents(container)) {
        for (const KindRule& rule : kindRules) {
            if (component && (kinds & rule.kind) && rule.belongs(component))
                static_cast<QWidget*>(component.data())->setEnabled(enabled);
        }
    }
}

bool TBaseForm::SenderKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift)
{
    if (!sender || (shift & ShiftState))
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        selectNext(sender, true);
        return true;
    case Qt::Key_Up:
        selectNext(sender, false);
        return true;
    case Qt::Key_Space:
        if (auto* combo = qobject_cast<TComboBox*>(sender))
            stepSelection(combo); // setting the index raises no Change
        return false;
    default:
        return false;
    }
}

// Makes the form filter the control's keys. Binding twice does no harm, but a list must already be
// editable when it is bound, or its line edit is missed.
void TBaseForm::BindSenderKeyDown(QWidget* control)
{
    if (!control)
        return;
    // Stored as QObject*, the type eventFilter reads back; another pointer type here could fail to
    // convert.
    const QVariant bound = QVariant::fromValue<QObject*>(control);
    control->setProperty(BoundProperty, bound);
    control->installEventFilter(this);
    // An editable list gets its keys in its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        combo->lineEdit()->setProperty(BoundProperty, bound);
        combo->lineEdit()->installEventFilter(this);
    }
}

bool TBaseForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // An object that was never bound has no such property and gives null, so its keys pass
        // untouched.
        auto* control = qobject_cast<QWidget*>(watched->property(BoundProperty).value<QObject*>());
        if (control) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (SenderKeyDown(control, key->key(), key->modifiers()))
                return true;
            // Qt would open the drop-down on Space; the first platform's list did not.
            auto* combo = qobject_cast<QComboBox*>(control);
            if (key->key() == Qt::Key_Space && !(key->modifiers() & ShiftState) && combo &&
                !combo->isEditable())
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Walks the focus ring from the given control and returns the first one inside this form that Tab
// could reach, or null when it comes round to the start.
QWidget* TBaseForm::nextControl(QWidget* from, bool forward) const
{
    // The focus chain is a ring through the whole window; a bound keeps a broken one
    // from looping.
    const qsizetype bound = window()->findChildren<QWidget*>().size() + 2;
    QWidget* w = from;
    for (qsizetype i = 0; i < bound; ++i) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        // Qt::StrongFocus contains the Tab bit and passes; Qt::ClickFocus does not. A widget with
        // a focus proxy is skipped, since the proxy would get the focus in its place. Visibility
        // is judged relative to the form, so the search also works before the form is shown.
        if (w != this && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            w->isEnabled() && w->isVisibleTo(this))
            return w;
    }
    return nullptr;
}

void TBaseForm::selectNext(QWidget* from, bool forward)
{
    // The reason matters: a line edit selects its whole text when the focus arrives by Tab or
    // Backtab. Without a target the focus stays where it is.
    if (QWidget* target = nextControl(from, forward))
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TBaseForm::FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(sender)
    Q_UNUSED(shift)
    if (key == Qt::Key_Escape && FCancelOnEsc)
        SetModalResult(mrCancel);
}

void TBaseForm::FormCreate()
{
    // Qt offers window opacity on every platform it has; where a platform cannot show
    // it, setting it does no harm.
    layeredApiAvailable = true;
    FCancelOnEsc = true;
}

void TBaseForm::FormClose(int& action)
{
    action = caFree;
}

// Runs for close() and for the window's own close button alike. FormClose gets the action by
// reference, and the switch carries out what it leaves there.
void TBaseForm::closeEvent(QCloseEvent* event)
{
    // A modal form closed without a result counts as cancelled; a result set earlier is kept.
    if (isWindow() && isModal() && FModalResult == mrNone)
        FModalResult = mrCancel;
    int action = caHide;
    FormClose(action);
    switch (action) {
    case caNone:
        event->ignore();
        break;
    case caMinimize:
        event->ignore();
        showMinimized();
        break;
    case caFree:
        event->accept();
        // Deletion waits for the event loop, because the form is still handling this event.
        if (FDeleteOnFree)
            deleteLater();
        break;
    default:
        event->accept();
        break;
    }
}

// Stores the result before closing, so closeEvent finds it and does not put mrCancel in its place.
// mrNone just resets the result, and a form that is not a visible modal window stores the value
// without closing.
void TBaseForm::SetModalResult(int result)
{
    FModalResult = result;
    if (result != mrNone && isWindow() && isModal() && isVisible())
        close();
}

bool TBaseForm::LayeredApiAvailable()
{
    return layeredApiAvailable;
}

// Takes the title off a window and lowers its height by the title bar's. A null pointer or a
// widget that is not a window raises std::invalid_argument.
void TBaseForm::HideTitle(QWidget* form)
{
    if (!form || !form->isWindow())
        throw std::invalid_argument("Invalid class typecast");
    const auto* base = qobject_cast<TBaseForm*>(form);
    const TFormBorderStyle style = base ? base->BorderStyle() : styleFromFlags(form->windowFlags());
    // Once the title has been removed below, a second call stops here, so the height is not cut
    // again.
    if (style == bsNone || !hasTitle(form->windowFlags()))
        return;
    if (style != bsToolWindow && style != bsSizeToolWin) {
        // The title goes, the border stays.
        Qt::WindowFlags flags = form->windowFlags() | Qt::CustomizeWindowHint;
        flags &= ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
        setFlagsKeepingShown(form, flags);
    }
    const int title = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
    // With a title bar of 24 pixels, a height of 255 becomes 231; the lower bound keeps a very low
    // window from a negative height.
    setHeightKeepingFixed(form, std::max(0, form->height() - title));
    form->update();
}

// Starts a move that follows the mouse while the left button is down; meant to be called from a
// mouse handler with the buttons it was given.
void TBaseForm::MoveControl(QWidget* control, Qt::MouseButtons buttons)
{
    if (!control || !(buttons & Qt::LeftButton))
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // Lets the window system move a top-level window where it can, which matters on Wayland, where
    // a program cannot place its own windows. If it declines, the drag below takes over.
    if (control->isWindow() && control->windowHandle() &&
        control->windowHandle()->startSystemMove())
        return;
    // Ends a drag still attached to this control, so two never move it at once; deleting null does
    // nothing.
    delete control->findChild<QObject*>(QLatin1String(DragName), Qt::FindDirectChildrenOnly);
    new MouseDrag(control);
}

// Takes 0 for invisible to 255 for opaque: 51 gives an opacity of 0.2, and 300 is held at 255 and
// gives 1.0. It acts on the whole window, even when the form is a child in it.
void TBaseForm::TransparenceWindows(int alpha)
{
    FLayered = true;
    if (layeredApiAvailable)
        window()->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void TBaseForm::SetBorderStyle(TFormBorderStyle style)
{
    FBorderStyle = style;
    Qt::WindowFlags flags;
    switch (style) {
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsSingle:
        // The customize hint switches off the default decoration, so each wanted part of the title
        // bar has to be named.
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        break;
    case bsSizeable:
        flags = Qt::Window;
        break;
    case bsDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case bsToolWindow:
        flags =
            Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    }
    setFlagsKeepingShown(this, flags);
    // Applies the current size again, so that the new style's rule, fixed or free, takes hold.
    SetClientSize(width(), height());
}

void TBaseForm::SetClientSize(int width, int height)
{
    if (sizeable(FBorderStyle)) {
        // Limits left by a fixed style must go before the resize, or the window would be held at
        // its old size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width, height);
    } else {
        setFixedSize(width, height);
    }
}
