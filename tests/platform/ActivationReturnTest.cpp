// The real message box, offscreen: once it closes, the window that was active is active
// again with its focus where it was. The offscreen platform, like X without a window
// manager, gives the activation to no one when the box goes.
#include "WidgetHelpers.h"

#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace {

TEST(ActivationReturn, TheWindowActiveBeforeAMessageIsActiveAgainWithItsFocus)
{
    QWidget window;
    window.resize(300, 200);
    new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    showActive(&window);
    second->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), second);

    // Answered once it is up and active.
    int answered = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->isVisible() && box->isActiveWindow()) {
                ++answered;
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    poll.start(10);
    Dialogs::message(QStringLiteral("'1..2' 不是有效的数值"), QStringLiteral("Quelt"),
                     Dialogs::Icon::None);
    poll.stop();
    ASSERT_EQ(answered, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }))
        << "the window was not given its activation back";
    EXPECT_EQ(QApplication::focusWidget(), second);
}

} // namespace
