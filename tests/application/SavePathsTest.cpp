/*
 * Table-driven checks of two path helpers: one takes the file name off a path, the other turns a
 * chosen path into a folder and the file to write inside it. The cases only compare strings, so
 * none of the paths needs to exist. "/" is the separator throughout.
 */
#include "application/SavePaths.h"
#include "ParamName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    QString path;
    QString name;
};

TEST(FileNamePart, TakesTextAfterLastSeparator)
{
    const NameCase cases[] = {
        {"/home/u/report.doc", "report.doc"},
        {"report.doc", "report.doc"},
        {"/home/u/", ""},
        // Only "/" separates: "\\" and ":" are ordinary characters of a name here.
        {"C:\\docs\\plan.xls", "C:\\docs\\plan.xls"},
        {"/a\\b/c:d.txt", "c:d.txt"},
        {QStringLiteral("/数据/附件 一.pdf"), QStringLiteral("附件 一.pdf")},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path.toStdString();
}

struct TargetCase
{
    const char* name;
    QString chosen;
    QString folder;
    QString file;
};

class SaveTargetTest : public ::testing::TestWithParam<TargetCase>
{
};

// The stem ends at the first dot of the name: "/d/a.b.xml" gives the folder "/d/a/" and the file
// "/d/a/a.b.xml". With an empty stem no level is added, so "/d/.x" stays directly in "/d/".
TEST_P(SaveTargetTest, FolderFromStemFileKeepsName)
{
    const TSaveTarget t = SaveTargetFor(GetParam().chosen);
    EXPECT_EQ(t.Folder, GetParam().folder);
    EXPECT_EQ(t.FileName, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveTargetTest,
    ::testing::Values(
        TargetCase{"Proposed", QStringLiteral("/d/李四(环保所).xml"),
                   QStringLiteral("/d/李四(环保所)/"),
                   QStringLiteral("/d/李四(环保所)/李四(环保所).xml")},
        TargetCase{"TwoDotsStemBeforeFirst", "/d/a.b.xml", "/d/a/", "/d/a/a.b.xml"},
        TargetCase{"NoDotGetsXml", "/d/abc", "/d/abc/", "/d/abc/abc.xml"},
        TargetCase{"LeadingDotIsChosenFolder", "/d/.x", "/d/", "/d/.x"},
        TargetCase{"OtherExtensionKept", "/d/a.txt", "/d/a/", "/d/a/a.txt"},
        TargetCase{"DotInFolderNameIgnored", "/d.e/abc", "/d.e/abc/", "/d.e/abc/abc.xml"},
        TargetCase{"BackslashBelongsToName", "/d/a\\b.xml", "/d/a\\b/", "/d/a\\b/a\\b.xml"}),
    ParamName);

} // namespace
