#pragma once

#include <QWidget>

class QKeyEvent;

// The base of the program's windows: keyboard navigation between input controls,
// clearing and enabling controls by kind, Esc as cancel, and a few window utilities.
//
// A descendant calls FormCreate() once its controls exist (the end of its constructor),
// as the first platform ran the create handler after loading the form. The form sees
// every key pressed in it before the focused control does (key preview) and passes it
// to FormKeyDown.
class TBaseForm : public QWidget
{
    Q_OBJECT

public:
    enum ControlKind : quint8 {
        ckEdit = 1,      // TFlatEdit, TEdit
        ckCombo = 2,     // TComboBox (TdxDNComboBox included)
        ckMemo = 4,      // TMemo, TFlatMemo
        ckGrid = 8,      // TStringGrid
        ckListView = 16, // TListView
        ckSpinFloat = 32 // TFlatSpinEditFloat
    };
    using ControlKinds = quint8;

    enum CloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };
    enum ModalResults { mrNone = 0, mrCancel = 2 };

    // The window frame, as the first platform named it.
    enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

    explicit TBaseForm(QWidget* parent = nullptr);
    ~TBaseForm() override;

    // Walks every object the container holds, at any depth, in creation order, and
    // clears the controls of the given kinds: edits emptied, lists left with nothing
    // selected, memos without lines, string grids down to one empty row, list views
    // with empty texts (the items stay), float spin edits at 0.
    void ClearText(QObject* container, ControlKinds kinds);
    // The same walk; every control of the given kinds gets Enabled := enabled.
    virtual void DisableOrEnabledControl(QObject* container, bool enabled, ControlKinds kinds);

    // Key handler of an input control. Returns true when the key was consumed (the
    // control must not see it). With Shift, Ctrl or Alt held nothing happens. Enter and
    // Down move the focus forward through the form's tab order, Up moves it back; Space
    // steps the selection of a list without a Change. Left and Right stay the control's.
    bool SenderKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift);
    // Makes SenderKeyDown the control's key handler. Space on a pick-only list is kept
    // from the list after the step, so it does not open the drop-down as Qt's would.
    void BindSenderKeyDown(QWidget* control);

    // Esc sets the modal result to mrCancel once FormCreate has run; a form shown modally
    // then closes. The key still reaches the focused control.
    void FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift);
    // Sets the cancel-on-Esc flag and looks up window transparency.
    virtual void FormCreate();
    // Close handler: action := caFree. closeEvent() starts from caHide and runs it.
    virtual void FormClose(int& action);

    // Removes the title bar of the window `form` (any window, not only this one) and
    // takes the title bar's height off its height; a tool window keeps its title but
    // still shrinks. A window without a title is left alone. Not a window:
    // std::invalid_argument.
    void HideTitle(QWidget* form);
    // With the left button held: the control (or window) follows the mouse until the
    // button is released. A window is moved by the system where it can.
    void MoveControl(QWidget* control, Qt::MouseButtons buttons);
    // Window opacity alpha / 255 (alpha 0 to 255).
    void TransparenceWindows(int alpha);

    int ModalResult() const { return FModalResult; }
    // A non-zero result closes a form that is shown modally.
    void SetModalResult(int result);

    bool CancelOnEsc() const { return FCancelOnEsc; }
    // Whether TransparenceWindows has made the window layered.
    bool Layered() const { return FLayered; }
    // Whether a FormCreate found window transparency (shared by all base forms).
    static bool LayeredApiAvailable();

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // Window flags for the style; the styles that cannot be resized fix the size.
    void SetBorderStyle(TFormBorderStyle style);
    // Client size that keeps the border style's fixed size.
    void SetClientSize(int width, int height);

    // Closing with caFree deletes the form only when this is set (a form made with new).
    void SetDeleteOnFree(bool on) { FDeleteOnFree = on; }
    bool DeleteOnFree() const { return FDeleteOnFree; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class KeyPreview;

    QWidget* nextControl(QWidget* from, bool forward) const;
    void selectNext(QWidget* from, bool forward);

    KeyPreview* FKeyPreview;
    TFormBorderStyle FBorderStyle = bsSizeable;
    int FModalResult = mrNone;
    bool FCancelOnEsc = false;
    bool FLayered = false;
    bool FDeleteOnFree = false;
};
