#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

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
        if (m.defaultButton)
            if (QAbstractButton* button = box.button(toQt(*m.defaultButton)))
                box.setDefaultButton(static_cast<QPushButton*>(button));
        {
            const ActivationReturn back;
            box.exec();
        }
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
};

QtBackend& realBackend()
{
    static QtBackend instance;
    return instance;
}

Backend* current = nullptr;

} // namespace

Backend& backend()
{
    return current ? *current : realBackend();
}

void setBackend(Backend* replacement)
{
    current = replacement;
}

Answer message(const QString& text, const QString& caption, Icon icon, Buttons buttons,
               std::optional<Answer> defaultButton)
{
    return backend().message(Message{text, caption, icon, buttons, defaultButton});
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

namespace {

PreviewHandler& previewHandler()
{
    static PreviewHandler handler;
    return handler;
}

} // namespace

int printPreview(QPrinter& printer, const PaintPages& paint)
{
    if (const PreviewHandler& handler = previewHandler())
        return handler(printer, paint);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    // Tall enough to read a page at once; Qt's default shows it at a third of its size.
    if (const QScreen* screen = dialog.screen()) {
        const QRect area = screen->availableGeometry();
        const int height = area.height() * 9 / 10;
        dialog.resize(std::min(area.width() * 9 / 10, height * 4 / 5), height);
    }
    const ActivationReturn back;
    return dialog.exec();
}

void setPreviewHandler(PreviewHandler handler)
{
    previewHandler() = std::move(handler);
}

} // namespace Dialogs
