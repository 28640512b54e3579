#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QRect;
class QSize;
class QSizeF;
class QUrl;
class QWidget;

// Every message box, file dialog and modal dialog of the program goes through here,
// so tests can answer them without a modal window ever opening.
namespace Dialogs {

enum class Icon { None, Information, Warning, Question, Critical };
// SaveDiscardCancel reads 保存 / 不保存 / 取消; ReplaceCancel reads 替换 / 取消;
// RecoverDiscardLater 恢复 / 丢弃 / 以后再说 (answered Recover, Discard, Later; Escape and
// closing the box answer Later).
enum class Buttons { Ok, YesNo, SaveDiscardCancel, ReplaceCancel, RecoverDiscardLater };
// Action: the message's action button.
enum class Answer { Ok, Yes, No, Cancel, Save, Discard, Replace, Recover, Later, Action };

struct Message
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // The button Enter presses; none given: the first.
    std::optional<Answer> defaultButton;
    // A further button beside the others, read this way (empty: none); it closes the
    // message with Answer::Action, and what it does is the caller's.
    QString actionButton;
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
    // Hands url to the desktop (a folder: the file manager). False: nothing took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The backend in use; the real one shows Qt's dialogs.
Backend& backend();
// Replaces the backend (tests); nullptr restores the real one. Not owned.
void setBackend(Backend* replacement);

// Shorthands used by the forms.
Answer message(const QString& text, const QString& caption, Icon icon,
               Buttons buttons = Buttons::Ok, std::optional<Answer> defaultButton = {});
Answer message(const Message& message);
QString openFile(const FileRequest& request);
QString saveFile(const FileRequest& request);
QString chooseFolder(const FileRequest& request);
int exec(QDialog& dialog);
bool openUrl(const QUrl& url);

// --- print preview ---
// Draws the pages on the printer it is given: the preview's, then the one the user prints on.
using PaintPages = std::function<void(QPrinter*)>;
// Shows Qt's print preview of paint's pages on printer, from which the user prints them or
// saves them as a PDF file; printing to a file proposes pdfFile (empty: Qt's proposal, the
// document's name in the home folder). The preview opens large enough to show its whole
// toolbar and the page at 100 %, maximised where the screen is smaller. Gives the dialog's
// result code.
int printPreview(QPrinter& printer, const PaintPages& paint, const QString& pdfFile = QString());
// The preview's opening size on a screen of area: the page (pagePoints) at 100 % under its
// toolbar (toolbarHint), and never narrower than the toolbar. Empty: maximise.
QSize printPreviewSize(const QRect& area, qreal logicalDpi, const QSizeF& pagePoints,
                       const QSize& toolbarHint);
// Who answers printPreview in place of the real dialog (tests); an empty one restores it.
using PreviewHandler = std::function<int(QPrinter& printer, const PaintPages& paint)>;
void setPreviewHandler(PreviewHandler handler);

} // namespace Dialogs
