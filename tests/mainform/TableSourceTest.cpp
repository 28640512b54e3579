// The field table is the source of the form's rules: a row changed in the table, and the
// window, the save, the print and the office check all follow it.
#include "QueltWindow.h"

#include "application/FieldTable.h"

#include <QLabel>

#include <optional>
#include <vector>

namespace {

// The program's table, a copy to change.
std::vector<TField> tableCopy()
{
    const std::span<const TField> fields = BuiltInFields();
    return {fields.begin(), fields.end()};
}

TField& rowOf(std::vector<TField>& table, const char* key)
{
    for (TField& field : table)
        if (qstrcmp(field.Key, key) == 0)
            return field;
    throw std::invalid_argument(key);
}

class TableSource : public QueltWindow
{
protected:
    void TearDown() override { form.reset(); }

    // The window opened again on a table with the change made.
    void plant(std::vector<TField> table)
    {
        form.reset();
        swap.reset();
        swap.emplace(std::move(table));
        form = std::make_unique<TfrmQuelt>();
        ASSERT_EQ(form->FieldControls().Problems(), QStringList());
    }

    std::optional<TFieldTableSwap> swap;
};

TEST_F(TableSource, EveryCaptionLabelShowsItsFieldsCaption)
{
    int labelled = 0;
    for (const TField& field : Fields()) {
        if (!field.Label)
            continue;
        SCOPED_TRACE(field.Key);
        QLabel* label = form->FieldControls().Label(field);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), field.caption());
        ++labelled;
    }
    EXPECT_GE(labelled, 23);
}

// A caption changed in the table is what the sheet shows, where the layout puts it, as
// wide as its text.
TEST_F(TableSource, APlantedCaptionIsShownWhereTheLayoutPutsIt)
{
    const QRect before = control<QLabel>("Label3")->geometry();
    const QRect postBefore = control<QLabel>("lbdwdzyb")->geometry();
    std::vector<TField> table = tableCopy();
    rowOf(table, "kyName").Caption = u"项目名称 ：";
    rowOf(table, "unitPost").Caption = u"邮政编码：";
    plant(table);
    QLabel* name = control<QLabel>("Label3");
    EXPECT_EQ(name->text(), QStringLiteral("项目名称 ："));
    EXPECT_EQ(name->geometry().topLeft(), before.topLeft());
    EXPECT_EQ(name->width(), before.width());
    QLabel* post = control<QLabel>("lbdwdzyb");
    EXPECT_EQ(post->text(), QStringLiteral("邮政编码："));
    EXPECT_EQ(post->geometry().top(), postBefore.top());
    EXPECT_EQ(post->width(), 60);
}

} // namespace
