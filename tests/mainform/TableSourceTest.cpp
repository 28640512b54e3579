// The field table is the source of the form's rules: a row changed in the table, and the
// window, the save, the print and the office check all follow it.
#include "QueltWindow.h"

#include "FilledForm.h"
#include "application/FieldTable.h"
#include "check/CheckApplication.h"
#include "check/Template.h"
#include "document/UnitXML.h"
#include "print/PaperRows.h"

#include <QLabel>
#include <QRegularExpression>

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

    // The template in the program's folder, changed.
    void changeTemplate(const std::function<void(QByteArray&)>& change)
    {
        QByteArray bytes = readBytes(app(QStringLiteral("Quelt.xml")));
        change(bytes);
        ASSERT_TRUE(writeBytes(app(QStringLiteral("Quelt.xml")), bytes));
    }

    // Gives the record of key the byte limit in the template.
    static void limitRecord(QByteArray& bytes, const char* key, int limit)
    {
        const QByteArray opening = QByteArray("key=\"") + key + '"';
        const qsizetype at = bytes.indexOf(opening);
        ASSERT_GE(at, 0) << key;
        const qsizetype from = bytes.indexOf("<MaxLength", at);
        const qsizetype to = bytes.indexOf("</Field>", at);
        ASSERT_TRUE(from > at && to > from) << key;
        bytes.replace(from, to - from,
                      "<MaxLength>" + QByteArray::number(limit) + "</MaxLength>\n  ");
    }

    // Saves the filled form as name and reads back what was written.
    std::unique_ptr<TOperateXML> saveForm(const QString& name = QStringLiteral("out.xml"))
    {
        save(app(name));
        EXPECT_EQ(messageTexts().size(), 1);
        EXPECT_TRUE(messageTexts().value(0).startsWith(QStringLiteral("保存成功")))
            << messageTexts().join(u'|').toStdString();
        auto saved = std::make_unique<TOperateXML>();
        EXPECT_TRUE(saved->LoadFromFile(SaveTargetFor(app(name)).FileName))
            << saved->ErrorText().toStdString();
        return saved;
    }

    // Save, refused before it asks for a file name.
    void refusedSave()
    {
        dialogs.messages.clear();
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        EXPECT_TRUE(dialogs.saveRequests.empty());
    }

    // What the office check finds in a saved application, with the template's limits.
    QStringList officeFindings(const TOperateXML& saved)
    {
        TLimits limits;
        QString error;
        EXPECT_TRUE(LoadLimits(app(QStringLiteral("Quelt.xml")), &limits, &error))
            << error.toStdString();
        QStringList texts;
        for (const TFinding& finding :
             CheckValues(TApplication::FromDocument(saved), limits, QDate(2030, 1, 1)))
            texts << finding.Text;
        return texts;
    }

    static QStringList printedCaptions(const TApplication& values)
    {
        QStringList captions;
        for (const TPaperRow& row : PaperRows(values))
            captions << row.Caption;
        return captions;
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

// A key renamed in the table and the template: Save writes it, Load reads it, the print
// and the office check find the value under it.
TEST_F(TableSource, APlantedKeyIsWrittenReadPrintedAndChecked)
{
    changeTemplate([](QByteArray& bytes) { bytes.replace("key=\"kyName\"", "key=\"kyTitle\""); });
    std::vector<TField> table = tableCopy();
    rowOf(table, "kyName").Key = "kyTitle";
    plant(table);
    showActive();
    EXPECT_TRUE(dialogs.messages.empty()) << messageTexts().join(u'|').toStdString();
    FillCompleteForm(*form);
    form->edtKtmc->SetText(QStringLiteral("太湖蓝藻"));
    const auto saved = saveForm();
    EXPECT_EQ(saved->GetValue(QStringLiteral("kyTitle")), QStringLiteral("太湖蓝藻"));
    EXPECT_FALSE(saved->HasKey(QStringLiteral("kyName")));

    const TApplication values = TApplication::FromDocument(*saved);
    EXPECT_TRUE(values.MissingKeys().isEmpty()) << values.MissingKeys().join(u',').toStdString();
    bool printed = false;
    for (const TPaperRow& row : PaperRows(values))
        printed = printed || (row.Caption == QStringLiteral("课题名称") &&
                              row.Paragraphs == QStringList{QStringLiteral("太湖蓝藻")});
    EXPECT_TRUE(printed);
    EXPECT_EQ(officeFindings(*saved), QStringList());

    form->edtKtmc->SetText(QString());
    load(0);
    EXPECT_EQ(form->edtKtmc->Text(), QStringLiteral("太湖蓝藻"));
}

// The limit flag decides whether the template's limit reaches the control, and whether the
// office check holds an application to it.
TEST_F(TableSource, APlantedLimitFlagIsKeptByTheWindowAndTheCheck)
{
    changeTemplate([](QByteArray& bytes) { limitRecord(bytes, "cellphone", 11); });
    const QString number = QStringLiteral("1390000000012");
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited);
        std::vector<TField> table = tableCopy();
        rowOf(table, "cellphone").Limited = limited;
        plant(table);
        showActive();
        FillCompleteForm(*form);
        EXPECT_EQ(form->cellphone->MaxLength(), limited ? 11 : 50);
        form->cellphone->SetText(QString());
        form->cellphone->setFocus();
        QTest::keyClicks(form->cellphone, number);
        EXPECT_EQ(form->cellphone->Text(), limited ? number.left(11) : number);
        const auto saved =
            saveForm(limited ? QStringLiteral("limited.xml") : QStringLiteral("free.xml"));
        saved->SetValue(QStringLiteral("cellphone"), number);
        const QStringList found = officeFindings(*saved);
        EXPECT_EQ(found, limited
                             ? QStringList{QStringLiteral("手机：长 13 字节，超过 11 字节的上限")}
                             : QStringList());
    }
}

// The required message is what the window says and the office check writes; a field made
// optional is asked for by neither.
TEST_F(TableSource, APlantedRequiredMessageIsSaidByTheWindowAndTheCheck)
{
    std::vector<TField> table = tableCopy();
    rowOf(table, "kyName").Required = u"请填写课题名称！";
    rowOf(table, "cellphone").Required = nullptr;
    plant(table);
    showActive();
    FillCompleteForm(*form);
    form->edtKtmc->SetText(QString());
    refusedSave();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("请填写课题名称！")});
    EXPECT_EQ(QApplication::focusWidget(), form->edtKtmc);

    form->edtKtmc->SetText(QStringLiteral("课题"));
    form->cellphone->SetText(QString());
    const auto saved = saveForm();
    EXPECT_EQ(officeFindings(*saved), QStringList());
    saved->SetValue(QStringLiteral("kyName"), QString());
    EXPECT_EQ(officeFindings(*saved), QStringList{QStringLiteral("课题名称：请填写课题名称")});
}

// The orders: validation asks, and the office check lists, the required fields in the
// table's order; the paper form prints the sheet's.
TEST_F(TableSource, PlantedOrdersAreFollowedByValidationThePrintAndTheCheck)
{
    std::vector<TField> table = tableCopy();
    std::swap(rowOf(table, "Place").CheckOrder, rowOf(table, "kyName").CheckOrder);
    std::swap(rowOf(table, "kyName").SheetOrder, rowOf(table, "unitPost").SheetOrder);
    plant(table);
    showActive();
    FillCompleteForm(*form);
    form->edtKtmc->SetText(QString());
    form->CityName->SetItemIndex(-1);
    refusedSave();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("课题名称不能为空！")});

    const QStringList captions = printedCaptions(form->FormValues());
    ASSERT_GE(captions.size(), 3);
    EXPECT_EQ(captions.mid(1, 2),
              (QStringList{QStringLiteral("邮编"), QStringLiteral("课题名称")}));

    TApplication values = form->FormValues();
    QStringList missing;
    for (const TField* field : values.MissingRequired())
        missing << field->key();
    EXPECT_EQ(missing, (QStringList{QStringLiteral("kyName"), QStringLiteral("Place")}));
}

} // namespace
