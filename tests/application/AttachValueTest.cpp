/*
 * Tests the rules that turn the attachment rows of an application into a stored value and a list
 * of files to copy, and back into names and paths. Splitting cuts a stored value into parts,
 * planning decides which rows are copied, written or reported as unsaved, and the clash search
 * looks for copies that would land on one file name. The cases are tables of plain strings and row
 * numbers, and the paths in them are only compared as text, so none of these files has to exist.
 */
#include "application/AttachValue.h"
#include "ParamName.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test's name through ParamName, and gtest requires such names to be
// unique and without blanks or punctuation.
struct SplitCase
{
    const char* name;
    QString text;
    QStringList parts;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTextTest, CutsAtEverySeparatorAndTrims)
{
    // Starts with an old entry to show that SplitText replaces the list's contents and does not
    // append to them.
    QStringList list{"left over"};
    SplitText(";", GetParam().text, list);
    EXPECT_EQ(list, GetParam().parts);
}

// The number of parts is the number of separators plus one: "a;b;" has two and gives three parts,
// the last empty, and an empty text gives one empty part. Trimming leaves the full-width space
// alone, unlike QString::trimmed(), which would remove it.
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
                         ParamName);

// The separator is matched as a whole, so the single colon in "a::b:c" does not cut.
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
    QStringList rows; // the first row's text, then row 1's, 2's, ...
    // Source paths, matched to rows by index. An empty entry, or a list shorter than the rows,
    // means that the row has no file.
    QStringList attachList;
    QList<std::pair<qsizetype, QString>> copies; // row and source of each copy
    QString value;
    // Rows that show a name but have no file to copy. The first row is not reported: its typed
    // text goes into the value even without a file.
    QList<qsizetype> unsaved;
};

class PlanAttachmentsTest : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(PlanAttachmentsTest, CopiesValueAndRowsLeftOut)
{
    const TAttachPlan plan = PlanAttachments(GetParam().rows, GetParam().attachList);
    // Copies are reduced to row and source to keep the table short. The name is checked on its own
    // because it derives from the source, not from the text shown: a first row reading "typed
    // name" still copies /s/a.doc under the name made from that path.
    QList<std::pair<qsizetype, QString>> copies;
    for (const TAttachCopy& copy : plan.Copies) {
        copies.append({copy.Row, copy.Source});
        EXPECT_EQ(copy.Name, AttachCopyName(copy.Source));
    }
    EXPECT_EQ(copies, GetParam().copies);
    EXPECT_EQ(plan.Value, GetParam().value);
    EXPECT_EQ(plan.Unsaved, GetParam().unsaved);
}

// In the last case rows 0 and 2 have both a name and a source and are copied. Row 1 has an empty
// source and row 3 lies past the end of the list, so both are unsaved and missing from the value.
// An empty first row leaves a leading semicolon when further names follow, which keeps them from
// moving into its place on loading; with no further names the value is empty.
INSTANTIATE_TEST_SUITE_P(
    SaveRule, PlanAttachmentsTest,
    ::testing::Values(PlanCase{"NothingChosen", {""}, {}, {}, "", {}},
                      PlanCase{"OneFile", {"a.doc"}, {"/s/a.doc"}, {{0, "/s/a.doc"}}, "a.doc", {}},
                      PlanCase{"ThreeFiles",
                               {"a.doc", "b.pdf", "c.txt"},
                               {"/s/a.doc", "/t/b.pdf", "/u/c.txt"},
                               {{0, "/s/a.doc"}, {1, "/t/b.pdf"}, {2, "/u/c.txt"}},
                               "a.doc;b.pdf;c.txt",
                               {}},
                      PlanCase{"FirstRowTextIsTakenAsShown",
                               {"typed name", "b.pdf"},
                               {"/s/a.doc", "/t/b.pdf"},
                               {{0, "/s/a.doc"}, {1, "/t/b.pdf"}},
                               "typed name;b.pdf",
                               {}},
                      PlanCase{"EmptyFirstRowKeepsFurther",
                               {"", "b.pdf", "c.txt"},
                               {"", "/t/b.pdf", "/u/c.txt"},
                               {{1, "/t/b.pdf"}, {2, "/u/c.txt"}},
                               ";b.pdf;c.txt",
                               {}},
                      PlanCase{"FirstRowTypedWithoutFile", {"a.doc"}, {}, {}, "a.doc", {}},
                      PlanCase{"EmptyEntriesSkipped",
                               {"a.doc", "", "b.pdf", ""},
                               {"", "", "/t/b.pdf", ""},
                               {{2, "/t/b.pdf"}},
                               "a.doc;b.pdf",
                               {}},
                      // Clear empties the rows but not the list: the files must stay behind.
                      PlanCase{"RowsEmptiedByClearLeaveTheirFiles",
                               {"", "", " \t"},
                               {"/s/a.doc", "/t/b.pdf", "/u/c.txt"},
                               {},
                               "",
                               {}},
                      PlanCase{"EmptiedFirstRowLeavesItsFile",
                               {"", "b.pdf"},
                               {"/s/a.doc", "/t/b.pdf"},
                               {{1, "/t/b.pdf"}},
                               ";b.pdf",
                               {}},
                      // A row that shows a name without a file (kept from before a load, or a
                      // loaded name that is not a file name) is reported, not silently left out.
                      PlanCase{"NamedRowWithoutFileIsUnsaved",
                               {"a.doc", "old.doc", "b.doc", "../x"},
                               {"/s/a.doc", "", "/t/b.doc"},
                               {{0, "/s/a.doc"}, {2, "/t/b.doc"}},
                               "a.doc;b.doc",
                               {1, 3}}),
    ParamName);

struct ClashCase
{
    const char* name;
    QString application;
    QStringList copies;
    // Groups of positions in copies that share a name; -1 stands for the application file itself.
    QList<QList<qsizetype>> clashes;
};

class NameClashTest : public ::testing::TestWithParam<ClashCase>
{
};

TEST_P(NameClashTest, SameNameIgnoringCase)
{
    QList<TAttachCopy> copies;
    // Row numbers start at 1 here while positions start at 0, so a search that returned rows would
    // fail: the two copies of a.doc are rows 1 and 2 but are expected as 0 and 1.
    for (const QString& name : GetParam().copies)
        copies.append(TAttachCopy{copies.size() + 1, QStringLiteral("/from/") + name, name});
    EXPECT_EQ(FindNameClashes(GetParam().application, copies), GetParam().clashes);
}

// Case is ignored because on a file system that does the same, the later copy would overwrite the
// earlier one. In the last case a, A and a form one group and b, B another, ordered by their first
// member; c is alone and gives no group.
INSTANTIATE_TEST_SUITE_P(
    SaveFolder, NameClashTest,
    ::testing::Values(
        ClashCase{"DifferentNames", "plan.xml", {"a.doc", "b.doc", "plan.doc"}, {}},
        ClashCase{"SameNameFromTwoFolders", "plan.xml", {"a.doc", "a.doc"}, {{0, 1}}},
        ClashCase{"DifferInCaseOnly", "plan.xml", {"Report.DOC", "x", "report.doc"}, {{0, 2}}},
        ClashCase{"NamedLikeTheApplicationFile", "plan.xml", {"a.doc", "PLAN.xml"}, {{-1, 1}}},
        ClashCase{"FullWidthLettersFoldToo",
                  "plan.xml",
                  {QStringLiteral("附件Ａ.doc"), QStringLiteral("附件ａ.doc")},
                  {{0, 1}}},
        ClashCase{"SeveralGroupsInOrder",
                  "plan.xml",
                  {"a", "b", "A", "B", "a", "c"},
                  {{0, 2, 4}, {1, 3}}}),
    ParamName);

// Backslash and drive colon are refused on any platform, since an application may be opened on
// another system than it was saved on. Two dots are refused only as the whole name or as a path
// step, so "a..b" passes.
TEST(AttachNames, OnlyBareNamesAreSafe)
{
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

// The name is resolved against the folder of the application file, not the working directory. A
// refused name gives an empty path, which a caller has to test for before opening anything.
TEST(AttachNames, SourcePathInApplicationFolder)
{
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", "a.doc"), "/d/app/a.doc");
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", "../a.doc"), "");
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", ".."), "");
    EXPECT_EQ(AttachSourcePath("/d/app/app.xml", ""), "");
}

} // namespace
