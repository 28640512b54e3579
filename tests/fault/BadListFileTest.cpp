// Hostile saved-file lists: binary junk and a hundred thousand lines, through the list
// reader, the chooser and the window's load flow. Each gives the right lines or a message,
// in bounded time.
#include "FaultData.h"
#include "FaultFiles.h"
#include "Growth.h"
#include "QueltWindow.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace faultfiles;

namespace {

// Random bytes, every value, with plenty of line ends among them.
QByteArray junk(std::mt19937_64& random, qsizetype size)
{
    QByteArray bytes(size, '\0');
    std::uniform_int_distribution<int> byte(0, 255 + 40);
    for (char& b : bytes) {
        const int v = byte(random);
        b = v < 256 ? char(v) : (v % 2 ? '\r' : '\n');
    }
    return bytes;
}

// The lines as the format defines them, counted by hand: CR LF, CR and LF each end one.
qsizetype lineCount(const QByteArray& bytes)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            ++count;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        }
    }
    const char last = bytes.isEmpty() ? '\n' : bytes.back();
    return count + (last != '\n' && last != '\r' ? 1 : 0);
}

class BadListFile : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        form->show();
    }

    // Runs SelectListFile on list; pick gets the rows shown and gives the one to choose.
    bool select(const QString& list, QString& path,
                const std::function<int(const QStringList&)>& pick)
    {
        path = list;
        answerChooser(pick);
        const bool chosen = SelectListFile(QStringLiteral("加载以前所保存的课题申报信息"), path);
        EXPECT_TRUE(dialogs.dialogs.empty()) << "the chooser was not shown";
        dialogs.dialogs.clear();
        return chosen;
    }
};

TEST_F(BadListFile, BinaryJunkReadsAsLinesAndIsOffered)
{
    std::mt19937_64 random = randomEngine();
    const QByteArray bytes = junk(random, 256 * 1024);
    ASSERT_TRUE(writeBytes(listFile(), bytes));

    const TSavedLines lines = ReadSavedFileList(listFile());
    EXPECT_EQ(lines.size(), lineCount(bytes));
    for (const QByteArray& line : lines)
        ASSERT_FALSE(line.contains('\r') || line.contains('\n'));
    // Written and read again, the lines stay the lines, byte for byte.
    EXPECT_EQ(ParseSavedFileList(FormatSavedFileList(lines)), lines);

    QStringList offered;
    for (const QByteArray& line : lines)
        if (!TrimText(SavedLineText(line)).isEmpty())
            offered << SavedLineText(line);
    QStringList shown;
    QString path;
    ASSERT_TRUE(select(listFile(), path, [&](const QStringList& rows) {
        shown = rows;
        return int(rows.size() / 2);
    }));
    EXPECT_EQ(shown, offered);
    EXPECT_EQ(path, offered[offered.size() / 2]);
}

// A hundred thousand lines are read and offered whole, in time that grows with the lines.
TEST_F(BadListFile, AHundredThousandLinesAreReadAndOffered)
{
    constexpr qsizetype Lines = 100000;
    const TSavedLines paths = faultdata::listLines(Lines, u'A');
    ASSERT_TRUE(writeBytes(listFile(), FormatSavedFileList(paths)));
    EXPECT_EQ(ReadSavedFileList(listFile()), paths);
    QString path;
    qsizetype shownRows = 0;
    ASSERT_TRUE(select(listFile(), path, [&](const QStringList& rows) {
        shownRows = rows.size();
        return int(rows.size() - 1);
    }));
    EXPECT_EQ(shownRows, Lines);
    EXPECT_EQ(path, SavedLineText(paths.last()));

    // Read and offered in the chooser, a quarter of the lines against all of them.
    const QString lists[2] = {app(QStringLiteral("quarter.txt")), listFile()};
    ASSERT_TRUE(writeBytes(lists[0], FormatSavedFileList(paths.mid(0, Lines / 4))));
    const TGrowth growth = MeasureGrowth(
        [&](long long lines) {
            const QString& list = lists[lines == Lines ? 1 : 0];
            EXPECT_EQ(ReadSavedFileList(list).size(), lines);
            QString chosen;
            EXPECT_TRUE(
                select(list, chosen, [](const QStringList& rows) { return int(rows.size() - 1); }));
        },
        Lines / 4, 2);
    EXPECT_LT(growth.ratio(), kLinearGrowth) << growth;
}

// The load flow over a junk list: the chosen line does not load, so it goes from the list
// with a warning, and every other line stays byte for byte, those that are no valid UTF-8
// (and so no path a QString can hold) included.
TEST_F(BadListFile, LoadOfAJunkLineDropsOnlyThatLine)
{
    std::mt19937_64 random = randomEngine();
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i) {
        QByteArray line = junk(random, 60);
        line.replace('\r', ' ').replace('\n', ' ');
        bytes += line + (i % 3 == 0 ? "\n" : "\r\n");
    }
    ASSERT_TRUE(writeBytes(listFile(), bytes));
    const TSavedLines before = ReadSavedFileList(listFile());
    ASSERT_EQ(before.size(), 2000);
    // The chooser's rows stand for the lines that are not blank.
    QList<qsizetype> lineOfRow;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!TrimText(SavedLineText(before[i])).isEmpty())
            lineOfRow << i;

    qsizetype picked = -1;
    load([&](const QStringList& rows) {
        EXPECT_EQ(rows.size(), lineOfRow.size());
        picked = lineOfRow[rows.size() / 3];
        return int(rows.size() / 3);
    });
    ASSERT_GE(picked, 0);
    const Dialogs::Message shown = onlyMessage();
    EXPECT_EQ(shown.caption, QStringLiteral("提示"));
    EXPECT_EQ(shown.icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("未能加载文件"))) << shown.text.toStdString();
    TSavedLines expected = before;
    expected.removeAt(picked);
    EXPECT_EQ(readBytes(listFile()), FormatSavedFileList(expected));
}

} // namespace
