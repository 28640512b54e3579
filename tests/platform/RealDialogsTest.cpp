// The real dialogs behind the seam, in Chinese: Qt's own message boxes and file dialogs,
// shown modally and answered from a timer, so no test waits on them.
#include "ParamName.h"
#include "platform/Dialogs.h"
#include "platform/Translation.h"

#include "QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs answer on the next modal window once it is shown. A window still open after ten
// seconds is closed, so a test that fails to answer it fails instead of hanging.
void whenModalShows(std::function<void(QWidget*)> answer)
{
    // The timer and the clock live on the heap because this function returns before any dialog is
    // open. It has to be called just before the call that opens the dialog, since that call blocks
    // until the dialog closes.
    auto* poll = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, started, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // Shown and active: its buttons have their focus and default.
        if (modal && modal->isVisible() && modal->isActiveWindow()) {
            // Stopped before answering, so that a timeout handled while the answer runs cannot
            // start the answer a second time.
            poll->stop();
            answer(modal);
        } else if (started->elapsed() < 10000) {
            return;
        }
        // Reached after an answer as well as after the ten seconds. A dialog that was answered has
        // hidden itself by now, so one still visible was left open, for example by an ASSERT that
        // ended the answer early.
        if (modal && modal->isVisible()) {
            ADD_FAILURE() << "the dialog was not answered";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        // The timer is still emitting the signal that runs this lambda, so it cannot be deleted
        // directly here.
        poll->deleteLater();
        delete started;
    });
    poll->start(10);
}

QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text();
    // Sorting makes the comparison independent of the platform's button order. It goes by
    // character code, and the expected lists must follow it: 不保存 (U+4E0D), 保存 (U+4FDD), 取消
    // (U+53D6).
    texts.sort();
    return texts;
}

// The match is exact and includes the mnemonic, so "否" does not find "否(&N)". Returns null when no
// button has the text.
QPushButton* buttonReading(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

class RealDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(installQtChineseTranslation()); }
    // With no backend set, the calls open Qt's own dialogs, which whenModalShows can then find as
    // modal widgets.
    void SetUp() override { Dialogs::setBackend(nullptr); }
};

struct Question
{
    const char* name;
    Dialogs::Buttons buttons;
    // Passed on as it is; the OkByEnter row leaves it empty and still expects Enter to press 确定.
    std::optional<Dialogs::Answer> defaultButton;
    QStringList texts;      // every button, sorted
    QString defaultText;    // the button Enter presses
    QString clicked;        // the button the user then clicks ("" for Esc)
    Dialogs::Answer answer; // what the seam gives back
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Question's namespace.
// Failures then show the row's name instead of a dump of bytes.
void PrintTo(const Question& q, std::ostream* os)
{
    *os << q.name;
}

class RealQuestions : public RealDialogs, public ::testing::WithParamInterface<Question>
{
};

TEST_P(RealQuestions, ReadChineseAndAnswerWhatWasPressed)
{
    const Question& q = GetParam();
    QStringList texts;
    QString defaultText;
    QString caption;
    whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // An ASSERT in this lambda leaves the lambda, not the test. The box then stays open,
        // whenModalShows reports and rejects it, and the comparisons below still run.
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        texts = buttonTexts(*box);
        // Without an explicitly set default button this is null, and the focused button is taken
        // instead. If that is not a push button either, defaultText stays empty and the comparison
        // fails.
        QPushButton* enter = box->defaultButton();
        if (!enter)
            enter = qobject_cast<QPushButton*>(box->focusWidget());
        if (enter)
            defaultText = enter->text();
        if (q.clicked.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (q.clicked == q.defaultText) {
            // The key goes to the box, not to a button, so the dialog's own handling of Enter
            // chooses what is pressed.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QPushButton* button = buttonReading(*box, q.clicked);
            ASSERT_NE(button, nullptr);
            button->click();
        }
    });
    // Blocks until the timer's answer closes the box, so the captured locals are filled when the
    // checks run.
    const Dialogs::Answer answer =
        Dialogs::message(u"问题"_s, u"提问"_s, Dialogs::Icon::Question, q.buttons, q.defaultButton);
    EXPECT_EQ(caption, u"提问"_s);
    EXPECT_EQ(texts, q.texts);
    EXPECT_EQ(defaultText, q.defaultText);
    EXPECT_EQ(answer, q.answer);
}

const Question kQuestions[] = {
    {"OkByEnter", Dialogs::Buttons::Ok, {}, {u"确定"_s}, u"确定"_s, u"确定"_s, Dialogs::Answer::Ok},
    // The Clear question: Enter answers No.
    {"YesNoDefaultNo",
     Dialogs::Buttons::YesNo,
     Dialogs::Answer::No,
     {u"否(&N)"_s, u"是(&Y)"_s},
     u"否(&N)"_s,
     u"否(&N)"_s,
     Dialogs::Answer::No},
    {"YesNoClickedYes",
     Dialogs::Buttons::YesNo,
     Dialogs::Answer::No,
     {u"否(&N)"_s, u"是(&Y)"_s},
     u"否(&N)"_s,
     u"是(&Y)"_s,
     Dialogs::Answer::Yes},
    // The close question.
    {"SaveByEnter",
     Dialogs::Buttons::SaveDiscardCancel,
     Dialogs::Answer::Save,
     {u"不保存"_s, u"保存"_s, u"取消"_s},
     u"保存"_s,
     u"保存"_s,
     Dialogs::Answer::Save},
    {"Discard",
     Dialogs::Buttons::SaveDiscardCancel,
     Dialogs::Answer::Save,
     {u"不保存"_s, u"保存"_s, u"取消"_s},
     u"保存"_s,
     u"不保存"_s,
     Dialogs::Answer::Discard},
    {"EscCancels",
     Dialogs::Buttons::SaveDiscardCancel,
     Dialogs::Answer::Save,
     {u"不保存"_s, u"保存"_s, u"取消"_s},
     u"保存"_s,
     QString(),
     Dialogs::Answer::Cancel},
};

INSTANTIATE_TEST_SUITE_P(, RealQuestions, ::testing::ValuesIn(kQuestions), ParamName);

struct FileDialogTexts
{
    QString title;
    QString lookIn;
    QString fileName;
    QString proposed;
};

// Looks the labels up by the object names used in Qt's own file dialog. A label that is not found
// leaves its text empty, and the caller's comparison then fails.
FileDialogTexts readAndCancel(QWidget* modal)
{
    FileDialogTexts texts;
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) {
        ADD_FAILURE() << "not a file dialog";
        return texts;
    }
    texts.title = dialog->windowTitle();
    if (auto* label = dialog->findChild<QLabel*>(u"lookInLabel"_s))
        texts.lookIn = label->text();
    if (auto* label = dialog->findChild<QLabel*>(u"fileNameLabel"_s))
        texts.fileName = label->text();
    // selectedFiles gives full paths; the folder is cut off so that the result can be compared
    // with the requested name.
    if (!dialog->selectedFiles().isEmpty())
        texts.proposed = QFileInfo(dialog->selectedFiles().first()).fileName();
    dialog->reject();
    return texts;
}

// The request sets no caption, so the titles checked are those shown when a caller gives none.
// Rejecting the dialog must come back as an empty result.
TEST_F(RealDialogs, FileDialogsReadChineseAndCancelGivesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Dialogs::FileRequest request;
    request.directory = folder.path();
    request.fileName = u"张三(环保所).xml"_s;
    request.filter = u"XML文件 (*.xml)"_s;

    FileDialogTexts save;
    whenModalShows([&](QWidget* modal) { save = readAndCancel(modal); });
    EXPECT_TRUE(Dialogs::saveFile(request).isEmpty());
    EXPECT_EQ(save.title, u"另存为"_s);
    EXPECT_EQ(save.lookIn, u"查找范围："_s);
    EXPECT_TRUE(save.fileName.startsWith(u"文件名"_s)) << save.fileName.toStdString();
    EXPECT_EQ(save.proposed, request.fileName);

    FileDialogTexts open;
    whenModalShows([&](QWidget* modal) { open = readAndCancel(modal); });
    EXPECT_TRUE(Dialogs::openFile(request).isEmpty());
    EXPECT_EQ(open.title, u"打开"_s);
    EXPECT_EQ(open.lookIn, u"查找范围："_s);
}

} // namespace
