#include "platform/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace Dialogs {

namespace {

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons standardButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::SaveDiscardCancel:
        return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    case Buttons::ReplaceCancel:
        return QMessageBox::Yes | QMessageBox::Cancel;
    case Buttons::RecoverDiscardLater: // buttons of its own
        return QMessageBox::NoButton;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton firstButton(Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo:
        return QMessageBox::Yes;
    case Buttons::SaveDiscardCancel:
        return QMessageBox::Save;
    case Buttons::ReplaceCancel:
        return QMessageBox::Yes;
    case Buttons::RecoverDiscardLater: // buttons of its own, no action beside them
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton toQt(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Yes:
    case Answer::Replace: // the Yes button, named 替换
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Save:
        return QMessageBox::Save;
    case Answer::Discard:
        return QMessageBox::Discard;
    case Answer::Action:
    case Answer::Recover:
    case Answer::Later:
        break;
    }
    return QMessageBox::NoButton;
}

// Gives the window that was active before a modal dialog its activation back once the
// dialog has closed. A window manager does that by itself; without one (a bare X session, a
// kiosk) the X focus falls to the root, the window stays inactive, and no focus change in
// it is told to its widgets, so no exit rule would see the user leave a field.
class ActivationReturn
{
public:
    ActivationReturn() : FWindow(QApplication::activeWindow()) {}
    ~ActivationReturn()
    {
        if (FWindow && FWindow->isVisible() && !FWindow->isActiveWindow())
            FWindow->activateWindow();
    }
    ActivationReturn(const ActivationReturn&) = delete;
    ActivationReturn& operator=(const ActivationReturn&) = delete;

private:
    QPointer<QWidget> FWindow;
};

// Buttons of the program's own texts; Escape and the window's close button answer Later.
Answer recoverDiscardLater(QMessageBox& box, const Message& m)
{
    QPushButton* recover = box.addButton(QStringLiteral("恢复"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("丢弃"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("以后再说"), QMessageBox::RejectRole);
    box.setEscapeButton(later);
    const Answer preferred = m.defaultButton.value_or(Answer::Recover);
    box.setDefaultButton(preferred == Answer::Discard ? discard
                         : preferred == Answer::Later ? later
                                                      : recover);
    box.exec();
    if (box.clickedButton() == recover)
        return Answer::Recover;
    if (box.clickedButton() == discard)
        return Answer::Discard;
    return Answer::Later;
}

class QtBackend final : public Backend
{
public:
    Answer message(const Message& m) override
    {
        // No owner window, as the program's messages always had.
        QMessageBox box(toQt(m.icon), m.caption, m.text, standardButtons(m.buttons));
        // A screen reader announces the alert by its name and description: say the message.
        box.setAccessibleName(m.caption);
        box.setAccessibleDescription(m.text);
        if (m.buttons == Buttons::RecoverDiscardLater)
            return recoverDiscardLater(box, m);
        if (m.buttons == Buttons::SaveDiscardCancel) {
            // Qt's Chinese translation has no text for "Don't Save".
            box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
            box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        } else if (m.buttons == Buttons::ReplaceCancel) {
            box.button(QMessageBox::Yes)->setText(QStringLiteral("替换"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        }
        QPushButton* action = m.actionButton.isEmpty()
                                  ? nullptr
                                  : box.addButton(m.actionButton, QMessageBox::ActionRole);
        if (m.defaultButton) {
            if (*m.defaultButton == Answer::Action && action)
                box.setDefaultButton(action);
            else if (QAbstractButton* button = box.button(toQt(*m.defaultButton)))
                box.setDefaultButton(static_cast<QPushButton*>(button));
        } else if (action) {
            // Enter still presses the first standard button, not the one added last.
            box.setDefaultButton(firstButton(m.buttons));
        }
        // Escape answers as it did without the action: OK when that is the only one.
        if (action && m.buttons == Buttons::Ok)
            box.setEscapeButton(QMessageBox::Ok);
        {
            const ActivationReturn back;
            box.exec();
        }
        if (action && box.clickedButton() == action)
            return Answer::Action;
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return m.buttons == Buttons::ReplaceCancel ? Answer::Replace : Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Save:
            return Answer::Save;
        case QMessageBox::Discard:
            return Answer::Discard;
        default:
            return Answer::Cancel;
        }
    }

    QString openFile(const FileRequest& r) override
    {
        const ActivationReturn back;
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), r.caption, r.directory,
                                            r.filter);
    }

    QString saveFile(const FileRequest& r) override
    {
        // No overwrite question: the program never asked before replacing a file.
        const ActivationReturn back;
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), r.caption,
                                            QDir(r.directory).filePath(r.fileName), r.filter,
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    }

    QString chooseFolder(const FileRequest& r) override
    {
        const ActivationReturn back;
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), r.caption,
                                                 r.directory);
    }

    int exec(QDialog& dialog) override
    {
        const ActivationReturn back;
        return dialog.exec();
    }

    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

QtBackend& realBackend()
{
    static QtBackend instance;
    return instance;
}

// Null means the Qt backend. A replacement belongs to the caller and must stay alive until another
// one or nullptr is set.
Backend* current = nullptr;

} // namespace

Backend& backend()
{
    // Looked up anew on each call, so a replacement takes effect from the next dialog on.
    return current ? *current : realBackend();
}

void setBackend(Backend* replacement)
{
    current = replacement;
}

Answer message(const QString& text, const QString& caption, Icon icon, Buttons buttons,
               std::optional<Answer> defaultButton)
{
    return backend().message(Message{text, caption, icon, buttons, defaultButton, QString()});
}

Answer message(const Message& message)
{
    return backend().message(message);
}

QString openFile(const FileRequest& request)
{
    return backend().openFile(request);
}

QString saveFile(const FileRequest& request)
{
    return backend().saveFile(request);
}

QString chooseFolder(const FileRequest& request)
{
    return backend().chooseFolder(request);
}

int exec(QDialog& dialog)
{
    return backend().exec(dialog);
}

bool openUrl(const QUrl& url)
{
    return backend().openUrl(url);
}

namespace {

PreviewHandler& previewHandler()
{
    static PreviewHandler handler;
    return handler;
}

} // namespace

QSize printPreviewSize(const QRect& area, qreal logicalDpi, const QSizeF& pagePoints,
                       const QSize& toolbarHint)
{
    // Room around the page for the view's margins, its scroll bars and the frame.
    constexpr int kAround = 48;
    const QSize page = (pagePoints * logicalDpi / 72.0).toSize();
    const QSize wanted(std::max(toolbarHint.width() + kAround / 2, page.width() + kAround),
                       page.height() + toolbarHint.height() + kAround);
    if (wanted.width() > area.width() || wanted.height() > area.height())
        return QSize();
    return wanted;
}

namespace {

// Puts pdfFile into the print dialog's file name once the dialog shows: Qt proposes the
// document's name in the home (or working) folder, and a file name on the printer itself
// would turn the preview's print button into a PDF export.
class PdfProposal final : public QObject
{
public:
    PdfProposal(QWidget* preview, const QString& pdfFile) : QObject(preview), FFile(pdfFile)
    {
        qApp->installEventFilter(this);
    }
    ~PdfProposal() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QPrintDialog*>(watched))
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                    name->setText(FFile);
        return false;
    }

private:
    QString FFile;
};

} // namespace

int printPreview(QPrinter& printer, const PaintPages& paint, const QString& pdfFile)
{
    if (const PreviewHandler& handler = previewHandler())
        return handler(printer, paint);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    if (!pdfFile.isEmpty())
        new PdfProposal(&dialog, QDir::toNativeSeparators(pdfFile));
    // Qt's default size shows a page at a third of its size and hides the print button
    // behind the toolbar's "»".
    if (const QScreen* screen = dialog.screen()) {
        const QToolBar* bar = dialog.findChild<QToolBar*>();
        const QSize size = printPreviewSize(
            screen->availableGeometry(), screen->logicalDotsPerInch(),
            printer.pageLayout().fullRectPoints().size(), bar ? bar->sizeHint() : QSize());
        if (size.isEmpty())
            dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        else
            dialog.resize(size);
    }
    const ActivationReturn back;
    return dialog.exec();
}

void setPreviewHandler(PreviewHandler handler)
{
    previewHandler() = std::move(handler);
}

} // namespace Dialogs
