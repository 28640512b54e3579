// Typing into the real window while its recovery copy is being written: the research-
// content memo of a TfrmQuelt, holding 1999 bytes of Chinese text at its 2000-byte limit,
// keeping its copy in a folder of its own, against a plain QPlainTextEdit holding the same
// text in the memo's place in a second window of the same kind that keeps no copy; and, to
// show what the copy itself costs, against the memo of a third window that keeps none.
//
// One iteration types "a" and Backspace (press and release each, through the application)
// and lets the events run, the repaint and the window's look at the form among them. The
// window looks at its form ten times as often as the program does and writes the copy
// whenever it went unwritten for 100 ms (the program: ten seconds), so that copies are
// written all through the run, on the writer's thread. The benchmark checks that the copy
// on the disk holds the memo's text at the end.
//
//   recovery-typing-bench [google-benchmark flags]
#include "BenchSupport.h"

#include "ScriptedDialogs.h"
#include "fonts/Fonts.h"
#include "mainform/UnitMain.h"
#include "platform/Memos.h"
#include "recovery/RecoveryCopy.h"

#include "TypingText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QPlainTextEdit* gMemo = nullptr;
QPlainTextEdit* gPlain = nullptr;
QPlainTextEdit* gUnkept = nullptr;

bool typeAndErase(QPlainTextEdit* edit, int characters)
{
    QTest::keyClick(edit, Qt::Key_A);
    QCoreApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    return edit->document()->characterCount() == characters;
}

void typing(benchmark::State& state, QPlainTextEdit* edit)
{
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    const int characters = edit->document()->characterCount();
    for (auto _ : state) {
        if (!typeAndErase(edit, characters)) {
            state.SkipWithError("the text changed");
            break;
        }
    }
}

void BM_Window(benchmark::State& state)
{
    typing(state, gMemo);
}

void BM_Plain(benchmark::State& state)
{
    typing(state, gPlain);
}

void BM_Unkept(benchmark::State& state)
{
    typing(state, gUnkept);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFontSubstitutions();

    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/recovery-bench-XXXXXX"));
    if (!folder.isValid() || !QFile::copy(QStringLiteral(QUELT_TEMPLATE),
                                          folder.filePath(QStringLiteral("Quelt.xml")))) {
        std::fprintf(stderr, "cannot lay out the program folder\n");
        return 1;
    }
    ScriptedDialogs dialogs;
    TfrmQuelt::SetApplicationFolder(folder.path());
    auto form = std::make_unique<TfrmQuelt>();
    form->show();
    form->StartRecovery(folder.filePath(QStringLiteral("data")), TRecoveryTimes{2000, 100, 25});
    const QString text = NearlyFullTypingText();
    form->meXmyjnr->SetText(text);
    if (form->meXmyjnr->ByteLength() != kTypingLimit - 1 ||
        form->meXmyjnr->MaxLength() != kTypingLimit) {
        std::fprintf(stderr, "the memo is not at its limit\n");
        return 1;
    }
    gMemo = form->meXmyjnr;

    // The floor: a second window of the same kind, keeping no copy, with a plain
    // QPlainTextEdit in the memo's place (same parent, geometry, font and scroll bars).
    auto floorForm = std::make_unique<TfrmQuelt>();
    floorForm->show();
    TFlatMemo* replaced = floorForm->meXmyjnr;
    auto* plain = new QPlainTextEdit(replaced->parentWidget());
    plain->setGeometry(replaced->geometry());
    plain->setFont(replaced->font());
    plain->setVerticalScrollBarPolicy(replaced->verticalScrollBarPolicy());
    plain->setHorizontalScrollBarPolicy(replaced->horizontalScrollBarPolicy());
    plain->setPlainText(gMemo->toPlainText());
    replaced->hide();
    plain->show();
    gPlain = plain;
    // And the window's own memo in a third window that keeps no copy: what the copy costs.
    auto unkeptForm = std::make_unique<TfrmQuelt>();
    unkeptForm->show();
    unkeptForm->meXmyjnr->SetText(text);
    gUnkept = unkeptForm->meXmyjnr;
    QCoreApplication::processEvents();
    // "a" must go in: the memo is one byte short of its limit.
    gMemo->setFocus();
    gMemo->moveCursor(QTextCursor::End);
    QTest::keyClick(gMemo, Qt::Key_A);
    const bool took =
        gMemo->document()->characterCount() == plain->document()->characterCount() + 1;
    QTest::keyClick(gMemo, Qt::Key_Backspace);
    if (!took) {
        std::fprintf(stderr, "the memo did not take the key\n");
        return 1;
    }

    for (auto* bm : {benchmark::RegisterBenchmark("recovery/window", BM_Window),
                     benchmark::RegisterBenchmark("recovery/plain", BM_Plain),
                     benchmark::RegisterBenchmark("recovery/unkept", BM_Unkept)})
        bm->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(15)
            ->MinTime(0.3)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    const int status = bench::runInterleaved(argc, argv, reporter);
    if (status != 0)
        return status;

    // The copy was being written: the last one holds the memo as typing left it.
    form->WriteRecoveryCopyNow();
    TRecoveryForm copy;
    QString error;
    if (!ReadRecoveryCopy(form->RecoveryCopyFile(), &copy, &error) ||
        copy.Values.Value(u"itemInvContent") != form->FormValues().Value(u"itemInvContent")) {
        std::fprintf(stderr, "no copy of the form was kept: %s\n", error.toUtf8().constData());
        return 1;
    }
    const double window = reporter.seconds("recovery/window");
    const double floor = reporter.seconds("recovery/plain");
    const double unkept = reporter.seconds("recovery/unkept");
    if (window <= 0 || floor <= 0 || unkept <= 0)
        return 1;
    bench::printResult("typing: keystroke in the window, with repaint, recovery copy being written",
                       bench::formatSeconds(window), bench::formatSeconds(floor), window / floor);
    bench::printResult("typing: the same, against the window keeping no copy",
                       bench::formatSeconds(window), bench::formatSeconds(unkept), window / unkept);
    return 0;
}
