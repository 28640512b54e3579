// The field table against the window: every field has its control, of its kind, and the
// template's limits reach the controls of their own keys.
#include "QueltWindow.h"

#include "application/FieldTable.h"
#include "base/Errors.h"
#include "document/UnitXML.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QStringEncoder>

namespace {

class FieldControls : public QueltWindow
{
};

TEST_F(FieldControls, EveryFieldHasItsControlOfItsKind)
{
    const TFieldControls& controls = form->FieldControls();
    EXPECT_EQ(controls.Problems(), QStringList());
    for (const TField& field : Fields()) {
        SCOPED_TRACE(field.Key);
        QWidget* control = controls.Control(field);
        EXPECT_EQ(control->objectName(), field.control());
        EXPECT_EQ(control->window(), form.get());
        switch (field.Kind) {
        case TFieldKind::Memo:
            EXPECT_EQ(controls.Memo(field), control);
            break;
        case TFieldKind::Coded:
            EXPECT_EQ(controls.List(field), control);
            break;
        case TFieldKind::Date:
            EXPECT_EQ(controls.DatePicker(field), control);
            break;
        default:
            EXPECT_EQ(controls.Edit(field), control);
            break;
        }
    }
}

// The print view leaves out exactly what the sheet hides.
TEST_F(FieldControls, OnlyHiddenControlsHaveNoPlaceOnTheSheet)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const TField& field : Fields()) {
        SCOPED_TRACE(field.Key);
        EXPECT_EQ(field.SheetOrder < 0, !form->FieldControls().Control(field)->isVisible());
    }
}

// Each limited key given a limit of its own, so that start-up giving a control the limit of
// another key shows. (Which control a key belongs to is checked by the saved files.)
TEST_F(FieldControls, EachTemplateLimitGoesOntoTheControlOfItsKey)
{
    TOperateXML shipped;
    ASSERT_TRUE(shipped.LoadFromFile(app(QStringLiteral("Quelt.xml"))));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Application>\n");
    QMap<QString, int> limits;
    for (qsizetype i = 0; i < shipped.Records().Count(); ++i) {
        const TXMLRecord& record = shipped.Records().Items(i);
        const int limit = record.MaxLength > 0 ? 100 + int(i) : 0;
        if (limit > 0)
            limits[record.Key] = limit;
        xml += QStringLiteral("<Field key=\"%1\"><Caption/><Value/><MaxLength>%2</MaxLength>"
                              "</Field>\n")
                   .arg(record.Key, limit > 0 ? QString::number(limit) : QString());
    }
    xml += QStringLiteral("</Application>\n");
    ASSERT_EQ(limits.size(), 14);
    ASSERT_TRUE(writeBytes(app(QStringLiteral("Quelt.xml")), QStringEncoder("GBK").encode(xml)));
    reopen();

    const TFieldControls& controls = form->FieldControls();
    for (auto limit = limits.cbegin(); limit != limits.cend(); ++limit) {
        SCOPED_TRACE(limit.key().toStdString());
        const TField* field = FindField(limit.key());
        ASSERT_NE(field, nullptr) << "the template limits a key the table lacks";
        QWidget* control = controls.Control(*field);
        const int given = field->Kind == TFieldKind::Memo ? controls.Memo(*field)->MaxLength()
                                                          : controls.Edit(*field)->MaxLength();
        EXPECT_EQ(given, limit.value()) << control->objectName().toStdString();
    }
}

// A row that names a control the window lacks, or one of another kind, fails wherever its
// control is asked for, naming the field and the control.
TEST_F(FieldControls, ARowNamingNoControlOrTheWrongOneFails)
{
    static constexpr TField rows[] = {
        {"kyName", "edtKtmcc", u"课题名称 ：", u"课题名称", TFieldKind::Text, true, nullptr, -1, 0,
         TFieldCoding::None, 1, nullptr},
        {"itemInvContent", "edtKtmc", u"项目研究内容 ：", u"项目研究内容", TFieldKind::Memo, true,
         nullptr, -1, 1, TFieldCoding::None, 20, nullptr},
        {"Place", "meTjcg", u"地    区：", u"地区", TFieldKind::Coded, false, nullptr, -1, 2,
         TFieldCoding::Region, 4, nullptr},
    };
    TFieldControls controls;
    controls.Resolve(form.get(), rows);
    const QStringList problems = controls.Problems();
    ASSERT_EQ(problems.size(), 3) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("edtKtmcc"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains(QStringLiteral("edtKtmc"))) << problems[1].toStdString();
    EXPECT_TRUE(problems[1].contains(QStringLiteral("项目研究内容")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("meTjcg"))) << problems[2].toStdString();

    EXPECT_THROW(controls.Edit(rows[0]), EQueltError);
    EXPECT_THROW(controls.Text(rows[0]), EQueltError);
    EXPECT_THROW(controls.Memo(rows[1]), EQueltError);
    EXPECT_THROW(controls.List(rows[2]), EQueltError);
    // A field of the real table is no field of this one.
    EXPECT_THROW(controls.Control(FieldOf(u"kyName")), EQueltError);
}

// A misspelt key fails loudly instead of going nowhere.
TEST_F(FieldControls, AMisspeltKeyFails)
{
    EXPECT_THROW(form->EncodeKey(QStringLiteral("kysort1")), EQueltError);
    EXPECT_THROW(form->DecodeKey(QStringLiteral("Plcae"), QStringLiteral("1371")), EQueltError);
    EXPECT_FALSE(TfrmQuelt::IsCodedKey(QStringLiteral("fiIlTime")));
    EXPECT_EQ(form->CityName->ItemIndex(), -1);
}

} // namespace
