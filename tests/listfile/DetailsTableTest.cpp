// The chooser reads each row's details on a worker thread, through the field table in
// place: a table that names the project's title by another key still shows the title, and
// nothing it cannot answer escapes the thread.
#include "listfile/ListDetails.h"

#include "TempFolder.h"
#include "application/FieldTable.h"
#include "document/UnitXML.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class DetailsTable : public TempFolder
{
};

TEST_F(DetailsTable, ATitleUnderAPlantedKeyIsShown)
{
    QFile source(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    bytes.replace("key=\"kyName\"", "key=\"kyTitle\"");
    write(u"模板.xml"_s, bytes);
    std::vector<TField> table(BuiltInFields().begin(), BuiltInFields().end());
    for (TField& field : table)
        if (std::strcmp(field.Key, "kyName") == 0)
            field.Key = "kyTitle";
    TFieldTableSwap swap(std::move(table));

    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(path(u"模板.xml"_s))) << document.ErrorText().toStdString();
    document.SetValue(u"kyTitle"_s, u"太湖蓝藻"_s);
    const QString file = path(u"甲.xml"_s);
    ASSERT_TRUE(document.SaveToFile(file)) << document.ErrorText().toStdString();

    TListDetails details;
    ASSERT_NO_THROW(details = ReadListDetails(file));
    EXPECT_EQ(details.Status, TListDetails::State::Loaded) << details.Reason.toStdString();
    EXPECT_EQ(details.Name, u"太湖蓝藻"_s);
}

} // namespace
