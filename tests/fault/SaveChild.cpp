// The real window in a process of its own, for what must be watched from outside: a save
// or load that could hang, many instances at once, another user's permissions.
//
//   save-child FOLDER [--wait FILE] COMMAND...
//     FOLDER        the application folder (template, saved-file list)
//     --wait FILE   waits until FILE exists before the first command
//     save CHOSEN   saves the filled-in form, the save dialog answering CHOSEN
//     attach PATH   puts PATH on the next attachment row, as choosing it would, unchecked
//     load ROW      loads the file on row ROW of the chooser
//     fill          fills in the form again (after a load)
//
// Every message the window shows goes to stdout as "message<TAB>ICON<TAB>TEXT", the text's
// line breaks as "\n". Exit status: 0 when every command ended with an information message,
// 1 when one ended otherwise, 64 for wrong arguments.
#include "FilledForm.h"
#include "ScriptedDialogs.h"
#include "fonts/Fonts.h"
#include "listfile/UnitListFile.h"
#include "mainform/UnitMain.h"
#include "platform/Panels.h"
#include "platform/Views.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fputs(
        "usage: save-child FOLDER [--wait FILE] (save CHOSEN | attach PATH | load ROW | fill)...\n",
        stderr);
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    TfrmQuelt::SetApplicationFolder(args.takeFirst());
    if (args.size() >= 2 && args[0] == u"--wait") {
        const QString go = args[1];
        args = args.mid(2);
        while (!QFileInfo::exists(go))
            QThread::msleep(1);
    }

    ScriptedDialogs dialogs;
    auto form = std::make_unique<TfrmQuelt>();
    form->show();
    FillCompleteForm(*form);

    bool allInformation = true;
    int attached = 0;
    while (!args.isEmpty()) {
        const QString command = args.takeFirst();
        if (command == u"fill") {
            FillCompleteForm(*form);
            continue;
        }
        if (args.isEmpty())
            return usage();
        const QString argument = args.takeFirst();
        dialogs.messages.clear();
        if (command == u"save") {
            dialogs.saveFiles.push_back(argument);
            form->SaveInfo();
        } else if (command == u"attach") {
            if (attached > 0)
                form->AddAttachRow(QString());
            form->SetAttachFile(attached++, argument);
            continue;
        } else if (command == u"load") {
            const int row = argument.toInt();
            dialogs.dialogs.push_back([row](QDialog& d) {
                auto& chooser = dynamic_cast<TfrmListFile&>(d);
                chooser.lvwList->setCurrentItem(chooser.lvwList->topLevelItem(row));
                return int(TfrmListFile::mrOk);
            });
            form->LoadInfo();
            dialogs.dialogs.clear();
        } else {
            return usage();
        }
        for (const Dialogs::Message& m : dialogs.messages) {
            QString text = m.text;
            text.replace(u'\n', QStringLiteral("\\n"));
            std::printf("message\t%s\t%s\n", IconName(m.icon), text.toUtf8().constData());
        }
        std::fflush(stdout);
        if (dialogs.messages.empty() || dialogs.messages.back().icon != Dialogs::Icon::Information)
            allInformation = false;
    }
    form.reset();
    return allInformation ? 0 : 1;
}
