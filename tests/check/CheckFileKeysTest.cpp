// Which files that do not load are damaged applications: those naming the form's keys, as
// the field table gives them.
#include "check/CheckFile.h"

#include "application/FieldTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CheckFileKeys, AKeyOfTheTableAsAValueOrAnElementMakesAnApplication)
{
    struct Case
    {
        const char* head;
        bool names;
    };
    const Case cases[] = {
        {R"(<Application><Field key="kySort1"><Value>01</Value></Field><Field key="kySort2">)",
         true},
        {R"(<a><b k='Place'/><b k='attach'/></a>)", true},
        {R"(<Field key="kyName"><Value>)", true},
        {R"(<?xml version="1.0"?><kyName>)", true},
        {R"(<x><attach/></x>)", true},
        {R"(<kyNameX>)", false},
        {R"(<place>kySort1 kyName declareDept</place>)", false}, // words in a text
        {R"(<project name="kyNames" other="kySort12"/>)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesFormKeys(QByteArray(c.head)), c.names) << c.head;
}

// The keys are the table's: a key renamed there is recognised, the old name no longer.
TEST(CheckFileKeys, TheKeysAreTheTables)
{
    const QByteArray head = R"(<Field key="kyTitle"/>)";
    EXPECT_FALSE(NamesFormKeys(head));
    std::vector<TField> table(BuiltInFields().begin(), BuiltInFields().end());
    for (TField& field : table)
        if (qstrcmp(field.Key, "kyName") == 0)
            field.Key = "kyTitle";
    const TFieldTableSwap swap(table);
    EXPECT_TRUE(NamesFormKeys(head));
    EXPECT_FALSE(NamesFormKeys(R"(<Field key="kyName"/>)"));
}

} // namespace
