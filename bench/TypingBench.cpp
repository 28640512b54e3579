// Typing into a memo near its byte limit: a TFlatMemo holding 1999 bytes of Chinese text
// with the limit at 2000, against a plain QPlainTextEdit holding the same text.
//
// One iteration types "a" (one byte: it still fits) and then Backspace, each as a key press
// and release sent through the application, and lets the widget repaint (a second run
// leaves the repaint out, to show the key handling alone); the text is the same before and
// after. Both widgets have the same size, font and scroll bars and sit in
// windows of their own on the offscreen platform, so the difference is the memo's own work.
//
//   typing-bench [google-benchmark flags]
#include "BenchSupport.h"

#include "fonts/Fonts.h"
#include "platform/Memos.h"

#include "TypingText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

struct Fixture
{
    std::unique_ptr<QWidget> memoWindow;
    std::unique_ptr<QWidget> plainWindow;
    TFlatMemo* memo = nullptr;
    QPlainTextEdit* plain = nullptr;
};

Fixture* fixture = nullptr;

void place(QWidget* window, QPlainTextEdit* edit, int top)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    window->setFont(font);
    window->setGeometry(20, top, 760, 80);
    // The size of the research-content memo on the form.
    edit->setGeometry(10, 10, 706, 42);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window->show();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
}

// One keystroke in and one out, each followed by the repaint it causes unless repaint is
// false; false when the text did not come back as it was.
bool typeAndErase(QPlainTextEdit* edit, int characters, bool repaint)
{
    QTest::keyClick(edit, Qt::Key_A);
    if (repaint)
        QCoreApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (repaint)
        QCoreApplication::processEvents();
    return edit->document()->characterCount() == characters;
}

void typing(benchmark::State& state, QPlainTextEdit* edit)
{
    const bool repaint = state.range(0) != 0;
    const int characters = edit->document()->characterCount();
    for (auto _ : state) {
        if (!typeAndErase(edit, characters, repaint)) {
            state.SkipWithError("the text changed");
            break;
        }
    }
    QCoreApplication::processEvents(); // the paints a run without them left pending
}

void BM_TypingMemo(benchmark::State& state)
{
    typing(state, fixture->memo);
}

void BM_TypingPlain(benchmark::State& state)
{
    typing(state, fixture->plain);
}

// The memo must really be at its limit: "a" fits, a second character does not.
bool checkLimit(TFlatMemo* memo)
{
    if (memo->ByteLength() != kTypingLimit - 1)
        return false;
    QTest::keyClick(memo, Qt::Key_A);
    const bool took = memo->ByteLength() == kTypingLimit;
    QTest::keyClick(memo, Qt::Key_B);
    const bool refused = memo->ByteLength() == kTypingLimit;
    QTest::keyClick(memo, Qt::Key_Backspace);
    return took && refused && memo->ByteLength() == kTypingLimit - 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFontSubstitutions();

    Fixture f;
    fixture = &f;
    const QString text = NearlyFullTypingText();
    f.memoWindow = std::make_unique<QWidget>();
    f.memo = new TFlatMemo(f.memoWindow.get());
    f.memo->SetMaxLength(kTypingLimit);
    f.memo->SetText(text);
    place(f.memoWindow.get(), f.memo, 20);
    f.plainWindow = std::make_unique<QWidget>();
    f.plain = new QPlainTextEdit(f.plainWindow.get());
    f.plain->setPlainText(f.memo->toPlainText());
    place(f.plainWindow.get(), f.plain, 140);
    QCoreApplication::processEvents();

    if (!checkLimit(f.memo)) {
        std::fprintf(stderr, "the memo is not at its limit: %lld bytes\n",
                     static_cast<long long>(f.memo->ByteLength()));
        return 1;
    }
    std::printf("memo: %lld bytes, limit %d\n", static_cast<long long>(f.memo->ByteLength()),
                kTypingLimit);

    for (auto* bm : {benchmark::RegisterBenchmark("typing/memo", BM_TypingMemo),
                     benchmark::RegisterBenchmark("typing/plain", BM_TypingPlain)})
        bm->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(15)
            ->MinTime(0.2)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    const int status = bench::runInterleaved(argc, argv, reporter);
    if (status != 0)
        return status;
    for (const char* repaint : {"1", "0"}) {
        const double memo = reporter.seconds(std::string("typing/memo/") + repaint);
        const double plain = reporter.seconds(std::string("typing/plain/") + repaint);
        if (memo <= 0 || plain <= 0)
            return 1;
        bench::printResult(*repaint == '1' ? "typing: keystroke in and out, with repaint"
                                           : "typing: keystroke in and out, events only",
                           bench::formatSeconds(memo), bench::formatSeconds(plain), memo / plain);
    }
    return 0;
}
