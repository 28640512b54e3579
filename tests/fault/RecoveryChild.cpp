// The recovery copy in a process of its own, for the tests that kill it or run it as
// another user or on a folder that fills up.
//
//   recovery-child write FOLDER
//     writes copies in FOLDER through the store, versions 1, 2, 3, ... for ever, printing
//     "wrote N" after each whole write
//   recovery-child window FOLDER
//     the real window (offscreen) keeping its copy in FOLDER: types into the form through
//     the input method, waits for the outcome and prints "note<TAB>TEXT" when the quiet
//     note shows or "copy<TAB>PATH" once a copy is written, then "typed<TAB>TEXT" (what the
//     title field holds), "dialogs<TAB>N" (message boxes shown once it kept copies) and each
//     one's text; exit status 0
#include "RecoveryVersions.h"
#include "ScriptedDialogs.h"
#include "fonts/Fonts.h"
#include "mainform/UnitMain.h"
#include "platform/FlatEdit.h"
#include "recovery/RecoveryStore.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fputs("usage: recovery-child (write | window) FOLDER\n", stderr);
    return 64;
}

void say(const QString& what, const QString& text)
{
    std::printf("%s\t%s\n", what.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stdout);
}

int writeForEver(const QString& folder)
{
    TRecoveryStore store(folder);
    for (int version = 1;; ++version) {
        QString reason;
        if (!store.Write(recoveryversions::bytes(version), &reason)) {
            say(QStringLiteral("failed"), reason);
            return 1;
        }
        std::printf("wrote %d\n", version);
        std::fflush(stdout);
    }
}

int window(const QString& folder)
{
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TfrmQuelt>();
    form->show();
    // What start-up said (no template here) is not the copy's business.
    dialogs.messages.clear();
    form->StartRecovery(folder, TRecoveryTimes{50, 250, 10});
    form->edtKtmc->setFocus();
    for (const QString& text :
         {QStringLiteral("城市"), QStringLiteral("管网"), QStringLiteral("研究")}) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(form->edtKtmc, &event);
        QTest::qWait(20);
    }
    const bool settled = QTest::qWaitFor(
        [&] {
            return form->lbRecoveryNote->isVisible() ||
                   (!form->RecoveryCopyFile().isEmpty() &&
                    QFileInfo::exists(form->RecoveryCopyFile()));
        },
        10000);
    if (!settled)
        say(QStringLiteral("neither"), QString());
    else if (form->lbRecoveryNote->isVisible())
        say(QStringLiteral("note"), form->lbRecoveryNote->text());
    else
        say(QStringLiteral("copy"), form->RecoveryCopyFile());
    say(QStringLiteral("typed"), form->edtKtmc->text());
    say(QStringLiteral("dialogs"), QString::number(dialogs.messages.size()));
    for (const Dialogs::Message& message : dialogs.messages)
        say(QStringLiteral("dialog"), message.text);
    // The window goes without closing, as at a crash: a copy written stays for the test.
    form.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return usage();
    if (args[0] == u"write")
        return writeForEver(args[1]);
    if (args[0] == u"window") {
        installChineseFontSubstitutions();
        return window(args[1]);
    }
    return usage();
}
