// What a screen reader finds in the window through Qt's accessibility interfaces: every
// field by its title, labelled by its caption, the required ones described as such, the
// attachment rows by their number, the buttons by their captions without blanks.
#include "QueltWindow.h"

#include "application/FieldTable.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/FieldNotes.h"
#include "platform/FlatEdit.h"

#include <QAccessible>
#include <QLabel>
#include <QToolButton>

namespace {

class AccessibleNames : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    static QAccessibleInterface* of(QObject* object)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(iface, nullptr) << object->objectName().toStdString();
        return iface;
    }

    // The names of the labels a control is labelled by.
    static QStringList labelledBy(QObject* control)
    {
        QStringList names;
        for (const auto& [label, relation] : of(control)->relations(QAccessible::Label))
            names << label->text(QAccessible::Name);
        return names;
    }
};

TEST_F(AccessibleNames, EveryFieldIsNamedByItsTitleAndLabelledByItsCaption)
{
    for (const TField& field : Fields()) {
        SCOPED_TRACE(field.Key);
        QWidget* control = form->FieldControls().Control(field);
        QAccessibleInterface* iface = of(control);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(control->accessibleName(), field.title());
        // Qt on Linux names a list by its current item; its caption names it instead.
        if (field.Kind != TFieldKind::Coded) {
            EXPECT_EQ(iface->text(QAccessible::Name), field.title());
        }
        EXPECT_EQ(iface->text(QAccessible::Description),
                  field.Required ? QStringLiteral("必填") : QString());
        QLabel* label = form->FieldControls().Label(field);
        if (label && label->parentWidget() == control->parentWidget()) {
            EXPECT_EQ(labelledBy(control), QStringList{field.caption()});
        } else if (label) {
            EXPECT_EQ(label->buddy(), control);
        }
    }
    // The sub-category list has a caption of its own, though the screen shows none.
    EXPECT_EQ(labelledBy(form->cbktlb2), QStringList{QStringLiteral("课题子类别：")});
    EXPECT_EQ(labelledBy(form->cbKtlb1), QStringList{QStringLiteral("课题类别 ：")});
}

TEST_F(AccessibleNames, ButtonsAreNamedByTheirCaptionsWithoutBlanks)
{
    const std::pair<QWidget*, const char16_t*> buttons[] = {
        {form->btnCut, u"清空"},    {form->tbnLoad, u"加载"},      {form->tbnSave, u"保存"},
        {form->tbnPrint, u"打印"},  {form->tbnClose, u"退出"},     {form->btnLl, u"浏览"},
        {form->dxButton1, u"添加"}, {form->btnAttachDel, u"删除"},
    };
    for (const auto& [button, name] : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(of(button)->role(), QAccessible::Button);
        EXPECT_EQ(of(button)->text(QAccessible::Name), QString::fromUtf16(name));
    }
}

// Added rows are read by the number the user counts them by, their browse buttons too.
TEST_F(AccessibleNames, AttachmentRowsAreNumbered)
{
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        const QString name = QStringLiteral("附件 %1").arg(row + 1);
        TFlatEdit* edit = form->AttachRows().Edit(row);
        TdxButton* button = form->AttachRows().Button(row);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(of(edit)->text(QAccessible::Name), name);
        EXPECT_EQ(of(button)->text(QAccessible::Name), QStringLiteral("浏览"));
        EXPECT_EQ(of(button)->text(QAccessible::Description), name);
        TdxButton* remove = form->AttachRows().RemoveButton(row);
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(of(remove)->text(QAccessible::Name), QStringLiteral("删除"));
        EXPECT_EQ(of(remove)->text(QAccessible::Description), name);
    }
    EXPECT_EQ(of(form->edtAttach)->text(QAccessible::Name), QStringLiteral("附件"));
}

// A memo's count says how much is typed, and which memo it counts.
TEST_F(AccessibleNames, MemoCountsAreReadWithTheirMemo)
{
    const std::pair<QLabel*, const char16_t*> counts[] = {
        {form->lbXmyjnrCount, u"项目研究内容"},
        {form->lbTjcgCount, u"提交成果"},
    };
    for (const auto& [count, memo] : counts) {
        SCOPED_TRACE(count->objectName().toStdString());
        EXPECT_EQ(of(count)->text(QAccessible::Name), count->text());
        EXPECT_TRUE(count->text().contains(QStringLiteral("已输入")))
            << count->text().toStdString();
        EXPECT_EQ(of(count)->text(QAccessible::Description), QString::fromUtf16(memo));
    }
}

} // namespace
