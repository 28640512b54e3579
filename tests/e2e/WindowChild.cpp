// The real window on the display it is given, for tests that drive it from outside as a
// user would (xdotool): its message boxes are Qt's own, modal, so that activation and
// focus go as they go for a user; only the save dialog is answered by the test.
//
//   window-child FOLDER
//     FOLDER  the application folder (template, saved-file list)
//
// Commands, one a line on stdin:
//   fill             fills in every field
//   saveas PATH      the next save dialogs answer PATH
//   attach ROW PATH  puts PATH on attachment row ROW (adding rows up to it), unchecked
//   where NAME       answers "at NAME X Y W H": the control's place in the window
//   clipboard TEXT   puts TEXT on the clipboard, as another program's copy would
//   note             answers "note X Y W H<TAB>TEXT": the field note shown, if any
//   rows             answers "rows<TAB>TEXT<TAB>TEXT...": the attachment rows' texts
//   focus            answers "focus NAME": the control holding the focus (none: empty)
// Every message the window shows goes to stdout as "message<TAB>CAPTION<TAB>TEXT" before
// it opens (line breaks as "\n"); "ready" once the window is shown and active, then
// "window ID", its X window.
#include "FilledForm.h"
#include "fonts/Fonts.h"
#include "mainform/UnitMain.h"
#include "platform/Dialogs.h"
#include "platform/FieldNotes.h"
#include "platform/FlatEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <memory>

#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Qt's own dialogs, told to the test first; save dialogs answered from a queue.
class RealMessages final : public Dialogs::Backend
{
public:
    explicit RealMessages(Dialogs::Backend& real) : FReal(real) {}
    std::deque<QString> saveFiles;

    Dialogs::Answer message(const Dialogs::Message& m) override
    {
        QString text = m.text;
        text.replace(u'\n', QStringLiteral("\\n"));
        say(QStringLiteral("message\t%1\t%2").arg(m.caption, text));
        return FReal.message(m);
    }
    QString openFile(const Dialogs::FileRequest& r) override { return FReal.openFile(r); }
    QString saveFile(const Dialogs::FileRequest& r) override
    {
        if (saveFiles.empty())
            return FReal.saveFile(r);
        QString next = saveFiles.front();
        if (saveFiles.size() > 1)
            saveFiles.pop_front();
        return next;
    }
    QString chooseFolder(const Dialogs::FileRequest& r) override { return FReal.chooseFolder(r); }
    int exec(QDialog& dialog) override { return FReal.exec(dialog); }
    bool openUrl(const QUrl& url) override { return FReal.openUrl(url); }

private:
    Dialogs::Backend& FReal;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fputs("usage: window-child FOLDER\n", stderr);
        return 64;
    }
    TfrmQuelt::SetApplicationFolder(args[0]);
    RealMessages dialogs(Dialogs::backend());
    Dialogs::setBackend(&dialogs);

    auto form = std::make_unique<TfrmQuelt>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    form->activateWindow();
    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (form->isActiveWindow()) {
            ready.stop();
            say(QStringLiteral("ready"));
            say(QStringLiteral("window %1").arg(form->winId()));
        }
    });
    ready.start();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QString command = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            if (command == u"fill") {
                FillCompleteForm(*form);
            } else if (command == u"saveas") {
                dialogs.saveFiles.push_back(rest);
            } else if (command == u"attach") {
                const int row = rest.section(u' ', 0, 0).toInt();
                while (form->AttachRows().NextRow() <= row)
                    form->AddAttachRow(QString());
                form->SetAttachFile(row, rest.section(u' ', 1));
            } else if (command == u"clipboard") {
                QGuiApplication::clipboard()->setText(rest);
            } else if (command == u"note") {
                const TFieldNote* note = TFieldNote::Shown(form.get());
                const QRect r = note ? note->geometry() : QRect();
                say(QStringLiteral("note %1 %2 %3 %4\t%5")
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height())
                        .arg(note ? note->text() : QString()));
            } else if (command == u"focus") {
                const QWidget* focused = QApplication::focusWidget();
                say(QStringLiteral("focus ") + (focused ? focused->objectName() : QString()));
            } else if (command == u"rows") {
                say(QStringLiteral("rows\t") + form->AttachRows().Texts().join(u'\t'));
            } else if (command == u"where") {
                auto* control = form->findChild<QWidget*>(rest);
                const QRect r =
                    control ? QRect(control->mapTo(form.get(), QPoint(0, 0)), control->size())
                            : QRect();
                say(QStringLiteral("at %1 %2 %3 %4 %5")
                        .arg(rest)
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height()));
            }
            say(QStringLiteral("done ") + command);
        }
    });
    const int status = app.exec();
    Dialogs::setBackend(nullptr);
    form.reset();
    return status;
}
