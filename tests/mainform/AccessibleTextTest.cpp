// Text set through the accessibility interface, as dictation and on-screen keyboards set
// it, meets the same limits and filters as typed and pasted text, and the save holds only
// what the fields show.
#include "QueltWindow.h"

#include "FilledForm.h"
#include "base/Cp936.h"
#include "document/UnitXML.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QAccessible>

namespace {

const QString kEightyBytes = QString(40, QChar(u'蓝'));

class AccessibleText : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
        FillCompleteForm(*form);
    }

    static QAccessibleInterface* of(QWidget* control)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        EXPECT_NE(iface, nullptr);
        return iface;
    }

    // The ways an assistive tool puts text into a field.
    enum class Route { Value, Replace, Insert };

    static void put(QWidget* control, Route route, const QString& text)
    {
        QAccessibleInterface* iface = of(control);
        ASSERT_NE(iface, nullptr);
        if (route == Route::Value) {
            iface->setText(QAccessible::Value, text);
            return;
        }
        QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
        QAccessibleTextInterface* textual = iface->textInterface();
        ASSERT_NE(editable, nullptr);
        ASSERT_NE(textual, nullptr);
        if (route == Route::Replace)
            editable->replaceText(0, textual->characterCount(), text);
        else
            editable->insertText(textual->characterCount(), text);
    }
};

TEST_F(AccessibleText, TextSetThroughTheInterfaceKeepsTheLimitsAndFilters)
{
    struct Case
    {
        const char* name;
        Route route;
    };
    for (const Case& c : {Case{"value", Route::Value}, Case{"replace", Route::Replace},
                          Case{"insert", Route::Insert}}) {
        SCOPED_TRACE(c.name);
        form->edtKtmc->SetText(QString());
        form->edtDwdzyb->SetText(QString());
        put(form->edtKtmc, c.route, kEightyBytes);
        EXPECT_EQ(form->edtKtmc->Text(), kEightyBytes.left(25)); // 50 bytes
        put(form->edtDwdzyb, c.route, QStringLiteral("21x0A8"));
        EXPECT_EQ(form->edtDwdzyb->Text(), QStringLiteral("2108"));
    }
}

TEST_F(AccessibleText, AMemoSetThroughTheInterfaceKeepsItsLimit)
{
    TFlatMemo* memo = form->meXmyjnr;
    ASSERT_EQ(memo->MaxLength(), 2000);
    const QString line = QString(600, QChar(u'研'));
    for (const Route route : {Route::Value, Route::Replace}) {
        memo->SetText(QString());
        put(memo, route, line + u'\n' + line);
        ASSERT_TRUE(QTest::qWaitFor([&] { return memo->ByteLength() <= 2000; }))
            << memo->ByteLength();
        EXPECT_EQ(memo->ByteLength(), 2000);
        EXPECT_TRUE(memo->Text().startsWith(line + QStringLiteral("\r\n")));
    }
}

// What was cut is what the save writes: nothing past the limits reaches the file.
TEST_F(AccessibleText, TheSaveHoldsWhatTheFieldsShow)
{
    put(form->edtKtmc, Route::Replace, kEightyBytes);
    put(form->edtDwdzyb, Route::Replace, QStringLiteral("21x0A8"));
    save(app(QStringLiteral("a.xml")));
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().front().startsWith(QStringLiteral("保存成功")));
    TOperateXML saved;
    ASSERT_TRUE(saved.LoadFromFile(SaveTargetFor(app(QStringLiteral("a.xml"))).FileName));
    EXPECT_EQ(saved.GetValue(QStringLiteral("kyName")), kEightyBytes.left(25));
    EXPECT_EQ(saved.GetValue(QStringLiteral("unitPost")), QStringLiteral("2108"));
}

// The program's own text (a loaded value) is still shown whole.
TEST_F(AccessibleText, TheProgramsTextStaysWhole)
{
    form->edtKtmc->SetText(kEightyBytes);
    EXPECT_EQ(form->edtKtmc->Text(), kEightyBytes);
    const QString long2100 = QString(1050, QChar(u'研'));
    form->meTjcg->SetText(long2100);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->meTjcg->Text(), long2100);
    // Undoing a deletion puts back what was there, past the limit as it was.
    form->meTjcg->setFocus();
    form->meTjcg->moveCursor(QTextCursor::End);
    QTest::keyClick(form->meTjcg, Qt::Key_Backspace);
    QTest::keyClick(form->meTjcg, Qt::Key_Backspace);
    ASSERT_EQ(form->meTjcg->Text(), long2100.chopped(2));
    form->meTjcg->undo(); // as the context menu's Undo does
    QCoreApplication::processEvents();
    EXPECT_EQ(form->meTjcg->Text(), long2100);
}

} // namespace
