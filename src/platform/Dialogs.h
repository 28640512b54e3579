#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// Every message box, file dialog and modal dialog of the program goes through here,
// so tests can answer them without a modal window ever opening.
namespace Dialogs {

enum class Icon { None, Information, Warning, Question, Critical };
// SaveDiscardCancel reads 保存 / 不保存 / 取消; ReplaceCancel reads 替换 / 取消;
// RecoverDiscardLater 恢复 / 丢弃 / 以后再说 (answered Recover, Discard, Later; Escape and
// closing the box answer Later).
enum class Buttons { Ok, YesNo, SaveDiscardCancel, ReplaceCancel, RecoverDiscardLater };
enum class Answer { Ok, Yes, No, Cancel, Save, Discard, Replace, Recover, Later };

struct Message
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // The button Enter presses; none given: the first.
    std::optional<Answer> defaultButton;
};

struct FileRequest
{
    QString caption;
    QString directory; // folder shown first
    QString fileName;  // proposed name (save dialog)
    QString filter;    // "Description (*.ext)" entries separated by ";;"
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual Answer message(const Message& message) = 0;
    // Empty result: the user cancelled.
    virtual QString openFile(const FileRequest& request) = 0;
    virtual QString saveFile(const FileRequest& request) = 0;
    // A folder; empty: the user cancelled.
    virtual QString chooseFolder(const FileRequest& request) = 0;
    // Runs a modal dialog and gives its result code (QDialog::DialogCode or a done() value).
    virtual int exec(QDialog& dialog) = 0;
};

// The backend in use; the real one shows Qt's dialogs.
Backend& backend();
// Replaces the backend (tests); nullptr restores the real one. Not owned.
void setBackend(Backend* replacement);

// Shorthands used by the forms.
Answer message(const QString& text, const QString& caption, Icon icon,
               Buttons buttons = Buttons::Ok, std::optional<Answer> defaultButton = {});
QString openFile(const FileRequest& request);
QString saveFile(const FileRequest& request);
QString chooseFolder(const FileRequest& request);
int exec(QDialog& dialog);

// --- print preview ---
// Draws the pages on the printer it is given: the preview's, then the one the user prints on.
using PaintPages = std::function<void(QPrinter*)>;
// Shows Qt's print preview of paint's pages on printer, from which the user prints them or
// saves them as a PDF file. Gives the dialog's result code.
int printPreview(QPrinter& printer, const PaintPages& paint);
// Who answers printPreview in place of the real dialog (tests); an empty one restores it.
using PreviewHandler = std::function<int(QPrinter& printer, const PaintPages& paint)>;
void setPreviewHandler(PreviewHandler handler);

} // namespace Dialogs
