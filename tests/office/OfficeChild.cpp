// The office window in a process of its own, for what must be watched from outside: a
// check or an export run as another user, a crash.
//
//   office-child TEMPLATE COMMAND...
//     open PATH      opens PATH (a folder or an archive) and waits for the check
//     table FILE     导出表格, the save dialog answering FILE
//     pdf FOLDER     selects every row and runs 导出 PDF into FOLDER until it ends; a
//                    question about replacing files is answered Yes
//     recent         the 最近打开 menu as it shows
//     clear          the menu's 清除列表
//
// After each command: every message the window showed as "message<TAB>ICON<TAB>TEXT", after
// open each row as
// "row<TAB>RESULT<TAB>PATH<TAB>FINDINGS<TAB>ATTACHMENTS" (each with its state), after recent each
// entry of the menu as "menu<TAB>TEXT<TAB>ENABLED", then "summary<TAB>TEXT" (the status line); line
// breaks as
// "\n". Exit status 0 once every command ran, 64 for wrong arguments.
#include "OfficeWindow.h"
#include "ResultsModel.h"
#include "ScriptedDialogs.h"

#include "fonts/Fonts.h"
#include "platform/Translation.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace {

void say(const char* kind, const QStringList& fields)
{
    QStringList escaped;
    for (QString field : fields)
        escaped << field.replace(u'\n', QStringLiteral("\\n"));
    std::printf("%s\t%s\n", kind, escaped.join(u'\t').toUtf8().constData());
}

int usage()
{
    std::fputs("usage: office-child TEMPLATE (open PATH | table FILE | pdf FOLDER | recent | "
               "clear)...\n",
               stderr);
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelt-office"));
    installQtChineseTranslation();
    installChineseFontSubstitutions();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    ScriptedDialogs dialogs;
    TOfficeWindow window(args.takeFirst());
    window.show();

    while (!args.isEmpty()) {
        const QString command = args.takeFirst();
        dialogs.messages.clear();
        if (command == u"recent") {
            Q_EMIT window.RecentMenu()->aboutToShow();
            for (const QAction* action : window.RecentMenu()->actions())
                if (!action->isSeparator())
                    say("menu", {action->text(), action->isEnabled() ? QStringLiteral("enabled")
                                                                     : QStringLiteral("disabled")});
        } else if (command == u"clear") {
            Q_EMIT window.RecentMenu()->aboutToShow();
            for (QAction* action : window.RecentMenu()->actions())
                if (action->text() == u"清除列表")
                    action->trigger();
        } else {
            if (args.isEmpty())
                return usage();
            const QString argument = args.takeFirst();
            if (command == u"open") {
                window.OpenPaths({argument});
                if (!QTest::qWaitFor([&] { return !window.IsChecking(); }, 120000))
                    return 2;
                for (const TOfficeRow& row : window.Model()->Rows()) {
                    QStringList findings;
                    for (const TFinding& finding : row.Findings)
                        findings << finding.Text;
                    QStringList attachments;
                    for (const TOfficeRow::Attachment& attachment : row.Attachments)
                        attachments
                            << attachment.Name + u'（' + AttachmentStateText(attachment.Is) + u'）';
                    say("row",
                        {row.Result, row.Path, findings.join(u'；'), attachments.join(u'；')});
                }
            } else if (command == u"table") {
                dialogs.saveFiles.push_back(argument);
                window.ExportTableClick();
            } else if (command == u"pdf") {
                window.Table()->selectAll();
                dialogs.folders.push_back(argument);
                dialogs.answers.push_back(Dialogs::Answer::Yes);
                window.ExportPdfClick();
                if (!QTest::qWaitFor([&] { return !window.IsExporting(); }, 120000))
                    return 2;
                dialogs.answers.clear();
            } else {
                return usage();
            }
        }
        for (const Dialogs::Message& m : dialogs.messages)
            say("message", {QString::fromLatin1(IconName(m.icon)), m.text});
        say("summary", {window.Summary()->text()});
        std::fflush(stdout);
    }
    return 0;
}
