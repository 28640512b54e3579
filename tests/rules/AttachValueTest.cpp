/*
 * Pins down how a text is cut into trimmed parts, how a first row and a list of chosen files
 * become a copy list and one stored value, and which names may be joined to an application folder.
 * The first two run from parameter tables, where each row feeds one call and holds the result to
 * compare. The planned values are joined with semicolons, the separator the split table uses.
 */
#include "AttachValue.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    // Becomes the test's name suffix, so it must be unique within the table and use only letters,
    // digits or underscores.
    const char* name;
    QString text;
    QStringList parts;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTextTest, CutsAtEverySeparatorAndTrims)
{
    // Starts filled, so the comparison fails if SplitText appends to the list instead of replacing
    // its contents.
    QStringList list{"left over"};
    SplitText(";", GetParam().text, list);
    EXPECT_EQ(list, GetParam().parts);
}

// N separators give N + 1 parts: "a;b;" has two and yields "a", "b" and an empty third. Trimming
// takes blanks, tabs and line ends but not U+3000, which QString::trimmed() would strip too.
INSTANTIATE_TEST_SUITE_P(Semicolon, SplitTextTest,
                         ::testing::Values(SplitCase{"BlanksAroundSeparators",
                                                     " a.doc ; b.pdf\t;c.txt ",
                                                     {"a.doc", "b.pdf", "c.txt"}},
                                           SplitCase{"EmptyGivesOneEmptyPart", "", {""}},
                                           SplitCase{"TrailingSeparator", "a;b;", {"a", "b", ""}},
                                           SplitCase{"NoSeparator", "  a b.doc \r\n", {"a b.doc"}},
                                           SplitCase{"EmptyInside", "a;;b", {"a", "", "b"}},
                                           SplitCase{"FullWidthSpaceStays",
                                                     QStringLiteral("\u3000a;b"),
                                                     {QStringLiteral("\u3000a"), "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplitText, LongerSeparatorAndEmptySeparator)
{
    QStringList list;
    SplitText("::", "a::b:c", list);
    EXPECT_EQ(list, (QStringList{"a", "b:c"}));
    // No separator to look for: the whole text is the one part.
    SplitText("", " a;b ", list);
    EXPECT_EQ(list, QStringList{"a;b"});
}

struct PlanCase
{
    const char* name;
    QString firstRow;
    QStringList attachList;
    QStringList copies;
    QString value;
};

class PlanAttachmentsTest : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(PlanAttachmentsTest, CopiesAndValue)
{
    const TAttachPlan plan = PlanAttachments(GetParam().firstRow, GetParam().attachList);
    EXPECT_EQ(plan.Copies, GetParam().copies);
    EXPECT_EQ(plan.Value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    SaveRule, PlanAttachmentsTest,
    ::testing::Values(
        PlanCase{"NothingChosen", "", {}, {}, ""},
        PlanCase{"OneFile", "a.doc", {"/s/a.doc"}, {"/s/a.doc"}, "a.doc"},
        PlanCase{"ThreeFiles",
                 "a.doc",
                 {"/s/a.doc", "/t/b.pdf", "/u/c.txt"},
                 {"/s/a.doc", "/t/b.pdf", "/u/c.txt"},
                 "a.doc;b.pdf;c.txt"},
        PlanCase{"FirstRowTextIsTakenAsShown",
                 "typed name",
                 {"/s/a.doc", "/t/b.pdf"},
                 {"/s/a.doc", "/t/b.pdf"},
                 "typed name;b.pdf"},
        PlanCase{"EmptyFirstRowKeepsFurther",
                 "",
                 {"", "/t/b.pdf", "/u/c.txt"},
                 {"/t/b.pdf", "/u/c.txt"},
                 ";b.pdf;c.txt"},
        PlanCase{"FirstRowTypedWithoutFile", "a.doc", {}, {}, "a.doc"},
        PlanCase{
            "EmptyEntriesSkipped", "a.doc", {"", "", "/t/b.pdf", ""}, {"/t/b.pdf"}, "a.doc;b.pdf"},
        PlanCase{"DuplicateNamesKept",
                 "a.doc",
                 {"/s/a.doc", "/t/a.doc"},
                 {"/s/a.doc", "/t/a.doc"},
                 "a.doc;a.doc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttachNames, OnlyBareNamesAreSafe)
{
    // Dots matter only when they are the whole name, so "a..b" passes. Backslash and colon are
    // refused on every platform, not just where they separate paths.
    const std::pair<QString, bool> cases[] = {
        {"a.doc", true},
        {QStringLiteral("附件.pdf"), true},
        {".hidden", true},
        {"a..b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../a.doc", false},
        {"/etc/passwd", false},
        {"sub/a.doc", false},
        {"..\\a.doc", false},
        {"C:a.doc", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(IsSafeAttachName(name), safe) << name.toStdString();
}

// The name replaces the last component of the first path. A refused name gives an empty string, so
// callers must test for that before using the path.
TEST(AttachNames, SourcePathInApplicationFolder)
{
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", "a.doc"), "/d/app/a.doc");
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", "../a.doc"), "");
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", ".."), "");
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", ""), "");
}

} // namespace
