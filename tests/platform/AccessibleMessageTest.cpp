// A real message box as a screen reader finds it: an alert named by its caption and
// described by its text.
#include "platform/Dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(AccessibleMessage, AnAlertReadAsItsText)
{
    const QString text = QStringLiteral("课题名称不能为空！");
    QString name;
    QString description;
    QAccessible::Role role = QAccessible::NoRole;
    bool answered = false;
    // Answered from a timer once the box is up; closed after ten seconds so that a test that
    // fails to find it fails instead of hanging.
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (++ticks > 1000)
                poll.stop();
            return;
        }
        poll.stop();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr);
        role = iface->role();
        name = iface->text(QAccessible::Name);
        description = iface->text(QAccessible::Description);
        answered = true;
        box->accept();
    });
    poll.start(10);
    Dialogs::message(text, QStringLiteral("提示"), Dialogs::Icon::Information);
    ASSERT_TRUE(answered) << "the message box was not shown";
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_EQ(name, QStringLiteral("提示"));
    EXPECT_EQ(description, text);
}

} // namespace
