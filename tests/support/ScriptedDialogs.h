#pragma once

#include "platform/Dialogs.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Thrown when a dialog finds nothing queued. Deliberately not a std::exception, so the
// forms' top-level handlers (which catch std::exception) let it reach the test.
struct UnexpectedDialog
{
    std::string what;
};

// Told what an unexpected dialog showed, before it is thrown: the test runner records it
// as the test's failure (an exception of no standard type reads as "unknown" there).
inline std::function<void(const std::string&)>& UnexpectedDialogReporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

[[noreturn]] inline void ThrowUnexpectedDialog(const std::string& what)
{
    if (UnexpectedDialogReporter())
        UnexpectedDialogReporter()(what);
    throw UnexpectedDialog{what};
}

// The icon's name, as a child process reports a message to the test that drives it.
inline const char* IconName(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return "information";
    case Dialogs::Icon::Warning:
        return "warning";
    case Dialogs::Icon::Question:
        return "question";
    case Dialogs::Icon::Critical:
        return "critical";
    case Dialogs::Icon::None:
        break;
    }
    return "none";
}

// Answers the print preview for a test: each queued answer gets the printer and the page
// painter the preview would have (a test may point the printer at a PDF file and paint).
class ScriptedPreviews
{
public:
    using Answer = std::function<int(QPrinter&, const Dialogs::PaintPages&)>;

    ScriptedPreviews()
    {
        Dialogs::setPreviewHandler([this](QPrinter& printer, const Dialogs::PaintPages& paint) {
            ++shown;
            if (queue.empty())
                ThrowUnexpectedDialog("unexpected print preview: no answer was queued");
            Answer next = std::move(queue.front());
            queue.pop_front();
            return next(printer, paint);
        });
    }
    ~ScriptedPreviews() { Dialogs::setPreviewHandler({}); }
    ScriptedPreviews(const ScriptedPreviews&) = delete;
    ScriptedPreviews& operator=(const ScriptedPreviews&) = delete;

    std::deque<Answer> queue;
    int shown = 0; // previews asked for
};

// Answers the program's dialogs from queues filled by a test, and records what was asked.
// Installs itself for its lifetime. A dialog that finds its queue empty fails the test
// loudly instead of blocking.
class ScriptedDialogs final : public Dialogs::Backend
{
public:
    ScriptedDialogs() { Dialogs::setBackend(this); }
    ~ScriptedDialogs() override { Dialogs::setBackend(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Next answers. Messages with an Ok button only are answered Ok when nothing is queued.
    std::deque<Dialogs::Answer> answers;
    std::deque<QString> openFiles; // empty string = cancel
    std::deque<QString> saveFiles; // empty string = cancel
    std::deque<QString> folders;   // empty string = cancel
    // Next modal dialogs: each gets the dialog and returns its result code.
    std::deque<std::function<int(QDialog&)>> dialogs;

    ScriptedPreviews previews;

    // What was asked, in order.
    std::vector<Dialogs::Message> messages;
    std::vector<Dialogs::FileRequest> openRequests;
    std::vector<Dialogs::FileRequest> saveRequests;
    std::vector<Dialogs::FileRequest> folderRequests;
    std::vector<QUrl> openedUrls; // handed to the desktop
    bool urlsTaken = true;        // what the desktop answers

    Dialogs::Answer message(const Dialogs::Message& m) override
    {
        messages.push_back(m);
        if (answers.empty()) {
            if (m.buttons == Dialogs::Buttons::Ok)
                return Dialogs::Answer::Ok;
            ThrowUnexpectedDialog("unexpected question \"" + m.text.toStdString() +
                                  "\" with the caption \"" + m.caption.toStdString() +
                                  "\": no answer was queued");
        }
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }

    QString openFile(const Dialogs::FileRequest& r) override
    {
        openRequests.push_back(r);
        return pop(openFiles, "open", r);
    }

    QString saveFile(const Dialogs::FileRequest& r) override
    {
        saveRequests.push_back(r);
        return pop(saveFiles, "save", r);
    }

    QString chooseFolder(const Dialogs::FileRequest& r) override
    {
        folderRequests.push_back(r);
        return pop(folders, "folder", r);
    }

    int exec(QDialog& dialog) override
    {
        if (dialogs.empty())
            ThrowUnexpectedDialog(std::string("unexpected modal dialog ") +
                                  dialog.metaObject()->className() + " with the caption \"" +
                                  dialog.windowTitle().toStdString() + '"');
        auto next = std::move(dialogs.front());
        dialogs.pop_front();
        return next(dialog);
    }

    bool openUrl(const QUrl& url) override
    {
        openedUrls.push_back(url);
        return urlsTaken;
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto& m : messages)
            texts << m.text;
        return texts;
    }

private:
    static QString pop(std::deque<QString>& queue, const char* what, const Dialogs::FileRequest& r)
    {
        if (queue.empty())
            ThrowUnexpectedDialog(std::string("unexpected ") + what +
                                  " dialog with the caption \"" + r.caption.toStdString() +
                                  "\" in \"" + r.directory.toStdString() + "\", proposing \"" +
                                  r.fileName.toStdString() + '"');
        QString s = queue.front();
        queue.pop_front();
        return s;
    }
};
