// Input rules of the entry sheet: the key filters of the amount and postcode fields and
// the exit rules of the amount fields.
#include "mainform/UnitMain.h"

#include "application/Amounts.h"
#include "base/Errors.h"
#include "platform/Dialogs.h"
#include "platform/FlatEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace {

// The character a key press types: Ctrl with a letter stands for its control character
// (Ctrl+V is 22), Ctrl+Backspace for DEL. A null character when the key types nothing
// (arrows, Home, Delete, Tab, function keys).
QChar typedCharacter(const QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return QChar();
    const QString text = event->text();
    if (text.isEmpty())
        return QChar();
    const QChar c = text.front();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) {
        const char16_t upper = c.toUpper().unicode();
        if (upper >= u'@' && upper <= u'_')
            return QChar(char16_t(upper - u'@'));
        if (c == u'\b')
            return QChar(char16_t(0x7f));
    }
    return c;
}

// Whether a key press may reach the field. A key that types nothing the filter admits is
// kept out whole, so that it cannot even replace a selection; one that types several
// characters, some admitted, goes on to the field, whose own filter drops the others.
bool keyAdmitted(const QKeyEvent* event, bool (*admitted)(QChar))
{
    const QChar first = typedCharacter(event);
    if (first.isNull() || admitted(first))
        return true;
    const QString text = event->text();
    if (first.unicode() < 0x20 || first.unicode() == 0x7f)
        return false; // Ctrl with a letter, Escape, DEL
    return std::any_of(text.cbegin(), text.cend(), admitted);
}

// Set while the program, not the user, moves the focus: the field it leaves is not left
// by the user, so no exit rule runs for it. An exit rule putting the focus back into its
// field would otherwise run the rule of the field the user had moved to (two malformed
// amounts pulling the focus back and forth for ever); Load moves the focus before it
// fills the fields, and the rule would then act on the loaded text.
bool programMovesFocus = false;

void moveFocusByProgram(QWidget* control)
{
    const QScopedValueRollback quiet(programMovesFocus, true);
    control->setFocus(Qt::OtherFocusReason);
}

void reportExitError(const std::exception& error, TFlatEdit* field)
{
    // The plain dialog of the platform: the application's title, no icon.
    Dialogs::message(ErrorMessage(error), QStringLiteral("Quelt"), Dialogs::Icon::None,
                     Dialogs::Buttons::Ok);
    moveFocusByProgram(field);
}

} // namespace

void TfrmQuelt::BindInputRules()
{
    // The key filters hold for text that arrives any other way as well (pasted, dropped,
    // committed by an input method); the event filter keeps their control keys from
    // acting (Ctrl+V pastes nothing here, as on the first platform).
    for (TFlatEdit* field : {edtZtr, edtSqjf, selfFina})
        field->SetCharFilter(AmountKeyAdmitted);
    edtDwdzyb->SetCharFilter(PostcodeKeyAdmitted);
    for (TFlatEdit* field : {edtZtr, edtSqjf, selfFina, edtDwdzyb})
        field->installEventFilter(this);
}

bool TfrmQuelt::edtZtrExit(TFlatEdit* field)
{
    try {
        if (!field->Text().isEmpty())
            field->SetText(FormatAmount(field->Text()));
        return true;
    } catch (const std::exception& error) {
        reportExitError(error, field);
        return false;
    }
}

bool TfrmQuelt::edtSqjfExit()
{
    try {
        if (!edtSqjf->Text().isEmpty())
            ReadAmount(edtSqjf->Text());
        return true;
    } catch (const std::exception& error) {
        reportExitError(error, edtSqjf);
        return false;
    }
}

void TfrmQuelt::FocusByProgram(QWidget* control)
{
    moveFocusByProgram(control);
}

bool TfrmQuelt::PrepareSave()
{
    // The toolbar never takes the focus, so choosing Save leaves the field being typed
    // in unchecked; it is checked here as if the user had left it.
    QWidget* focus = QApplication::focusWidget();
    if (focus == edtSqjf && !edtSqjfExit())
        return false;
    if ((focus == edtZtr || focus == selfFina) && !edtZtrExit(static_cast<TFlatEdit*>(focus)))
        return false;
    return CheckSubCategory();
}

bool TfrmQuelt::eventFilter(QObject* watched, QEvent* event)
{
    const bool amountField = watched == edtZtr || watched == edtSqjf || watched == selfFina;
    const bool postcodeField = watched == edtDwdzyb;
    if ((amountField || postcodeField) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!keyAdmitted(key, amountField ? AmountKeyAdmitted : PostcodeKeyAdmitted)) {
            // The key still counts for navigation (Enter moves on); it only never types.
            TBaseForm::eventFilter(watched, event);
            return true;
        }
    } else if (amountField && event->type() == QEvent::FocusOut) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        const Qt::FocusReason reason = focus->reason();
        QWidget* next = QApplication::focusWidget();
        // Only a move to another control of this window is an exit; the window losing
        // activation or a popup opening is not.
        if (!programMovesFocus && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && next && next != watched && next->window() == this) {
            // Run once the focus has settled, so that the rule may put it back; and only
            // on the text the user left: a text set since then is not the user's.
            QPointer<TFlatEdit> field = static_cast<TFlatEdit*>(watched);
            QTimer::singleShot(0, this, [this, field, left = field->Text()] {
                if (!field || field->Text() != left)
                    return;
                if (field == edtSqjf)
                    edtSqjfExit();
                else
                    edtZtrExit(field);
            });
        }
    }
    return TBaseForm::eventFilter(watched, event);
}
