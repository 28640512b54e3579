// The chooser reads each row's details on a worker thread: what the field table cannot
// answer for a file is that row's reason, never an exception out of the thread.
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

TEST_F(DetailsTable, AKeyTheTableLacksMakesTheRowUnreadableWithItsReason)
{
    const QString file = path(u"甲.xml"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"), file));
    std::vector<TField> table(BuiltInFields().begin(), BuiltInFields().end());
    for (TField& field : table)
        if (std::strcmp(field.Key, "kyName") == 0)
            field.Key = "kyTitle";
    TFieldTableSwap swap(std::move(table));

    TListDetails details;
    EXPECT_NO_THROW(details = ReadListDetails(file));
    EXPECT_EQ(details.Status, TListDetails::State::Unreadable);
    EXPECT_TRUE(details.Reason.contains(u"kyName"_s)) << details.Reason.toStdString();
}

} // namespace
