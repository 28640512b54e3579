// The chooser shows what applicants know their application by beside each listed path,
// read from the files off the GUI thread; a row whose file is gone or does not load says
// so, greyed; a double-click or Enter opens the row.
#include "listfile/UnitListFile.h"

#include "SampleApplication.h"
#include "ScriptedDialogs.h"
#include "TempFolder.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"
#include "platform/Buttons.h"
#include "platform/Views.h"

#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture for tests that go through SelectListFile with real files. A test first saves its
// applications, then writes the list that names them, then runs the chooser over that list; the
// order matters because the chooser reads both as it opens.
class ChooserDetails : public TempFolder
{
protected:
    // A saved application: the sample with its own project name.
    QString application(const QString& name, const QString& kyName)
    {
        // The expectations in here are EXPECT rather than ASSERT because a fatal assertion can
        // only be used in a function that returns void.
        TOperateXML document;
        EXPECT_TRUE(document.LoadFromFile(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml")));
        SampleApplication({{u"kyName", kyName}}).ToDocument(document);
        const QString file = path(name);
        EXPECT_TRUE(document.SaveToFile(file)) << document.ErrorText().toStdString();
        return file;
    }

    // Writes the paths, in order and with duplicates kept, to the SavePath.txt that choose()
    // reads, so a path's index here is its row in the chooser.
    void list(const QStringList& paths)
    {
        TSavedLines lines;
        for (const QString& p : paths)
            lines << SavedLineFor(p);
        WriteSavedFileList(path(u"SavePath.txt"_s), lines);
    }

    // Runs the chooser over the list; inspect gets it once every row's details came and
    // gives its result code.
    bool choose(const std::function<int(TfrmListFile&)>& inspect, QString& chosen)
    {
        // The handler is queued before SelectListFile runs, since that call opens the dialog and
        // comes back only with its answer. It holds inspect by reference, so it must be used up
        // before choose() returns.
        dialogs.dialogs.push_back([&](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            // Waiting this way keeps the event loop turning, so what the worker thread read can
            // reach the rows; a plain sleep would block it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.DetailsRead(); }))
                << "the details never came";
            return inspect(chooser);
        });
        // The same variable carries the list's path in and the chosen file's path out.
        chosen = path(u"SavePath.txt"_s);
        return SelectListFile(u"加载"_s, chosen);
    }

    ScriptedDialogs dialogs;
};

// One row for each outcome: 0 loads, 1 is missing, 2 is cut off in the middle of a tag, 3 is a
// FIFO. The first must show its details, the others a reason in grey.
TEST_F(ChooserDetails, EachRowShowsItsProjectLeaderAndSaveTimeOrWhyNot)
{
    const QString good = application(u"李四(南京大学).xml"_s, u"长江口湿地修复"_s);
    const QString broken = path(u"broken.xml"_s);
    write(u"broken.xml"_s, "<?xml version=\"1.0\"?><Application><Field");
    const QString fifo = path(u"fifo.xml"_s);
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here.
    // A reader that simply opened it would hang, and the wait in choose() would time out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The folder "gone" is never created either, so the path fails at its folder and not just at
    // its last part.
    const QString missing = path(u"gone/missing.xml"_s);
    list({good, missing, broken, fifo});

    QString chosen;
    choose(
        [&](TfrmListFile& chooser) {
            TListView* view = chooser.lvwList;
            EXPECT_EQ(view->topLevelItemCount(), 4);
            const QTreeWidgetItem* row = view->topLevelItem(0);
            EXPECT_EQ(row->text(TfrmListFile::colFile), good);
            EXPECT_EQ(row->toolTip(TfrmListFile::colFile), good);
            EXPECT_EQ(row->text(TfrmListFile::colName), u"长江口湿地修复"_s);
            EXPECT_EQ(row->text(TfrmListFile::colPrincipal), u"李四"_s);
            EXPECT_EQ(row->text(TfrmListFile::colSavedAt),
                      QFileInfo(good).lastModified().toString(u"yyyy-MM-dd HH:mm"_s));
            const QColor normal = row->foreground(TfrmListFile::colFile).color();
            const QColor grey = chooser.palette().color(QPalette::Disabled, QPalette::Text);
            // Without this, a palette whose normal and disabled text colours are equal would let
            // the grey checks below pass for nothing.
            EXPECT_NE(normal, grey);
            const struct
            {
                int row;
                QString says;
            } others[] = {
                {1, u"（文件已不存在）"_s}, {2, u"（无法加载）"_s}, {3, u"（无法加载）"_s}};
            for (const auto& o : others) {
                const QTreeWidgetItem* item = view->topLevelItem(o.row);
                EXPECT_EQ(item->text(TfrmListFile::colName), o.says) << o.row;
                EXPECT_TRUE(item->text(TfrmListFile::colPrincipal).isEmpty());
                // The whole row must be grey, so the columns left empty are checked along with the
                // path and the message.
                for (int c = 0; c < view->columnCount(); ++c)
                    EXPECT_EQ(item->foreground(c).color(), grey) << o.row << " column " << c;
            }
            // The text in the cell is the same for rows 2 and 3; the tooltip of the broken file
            // has to say something more.
            EXPECT_FALSE(view->topLevelItem(2)->toolTip(TfrmListFile::colName).isEmpty());
            return int(TfrmListFile::mrCancel);
        },
        chosen);
}

TEST_F(ChooserDetails, DoubleClickOrEnterOpensTheRow)
{
    const QString first = application(u"a.xml"_s, u"甲"_s);
    const QString second = application(u"b.xml"_s, u"乙"_s);
    list({first, second});
    // The position is in viewport coordinates, which is why the clicks below go to the viewport
    // and not to the view itself.
    const auto rowCentre = [](TfrmListFile& chooser, int row) {
        return chooser.lvwList->visualItemRect(chooser.lvwList->topLevelItem(row)).center();
    };

    struct Way
    {
        const char* name;
        std::function<void(TfrmListFile&)> open;
    };
    const Way ways[] = {
        {"double-click",
         [&](TfrmListFile& chooser) {
             // As the system delivers one: a click, then the double-click.
             QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {},
                               rowCentre(chooser, 1));
             // Qt's item view accepts a double-click only on the row that its last press hit;
             // without the click before it, this event would count as a first press and open
             // nothing.
             QTest::mouseDClick(chooser.lvwList->viewport(), Qt::LeftButton, {},
                                rowCentre(chooser, 1));
         }},
        {"Enter",
         [&](TfrmListFile& chooser) {
             // The click makes row 1 current, which gives the Enter key a row to act on.
             QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {},
                               rowCentre(chooser, 1));
             QTest::keyClick(chooser.lvwList, Qt::Key_Return);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QString chosen;
        const bool opened = choose(
            [&](TfrmListFile& chooser) {
                // Item positions and keyboard focus need a window that is really on the screen.
                chooser.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&chooser));
                chooser.lvwList->setFocus();
                way.open(chooser);
                // Checked at once, without waiting: the chooser has to close while the event is
                // being handled.
                EXPECT_FALSE(chooser.isVisible()) << "the chooser is still open";
                return chooser.result();
            },
            chosen);
        EXPECT_TRUE(opened);
        EXPECT_EQ(chosen, second);
    }
}

// Hundreds of lines: the chooser has every row when it opens, the details follow.
TEST_F(ChooserDetails, HundredsOfLinesOpenAtOnceAndAllGetTheirDetails)
{
    const QString file = application(u"a.xml"_s, u"甲"_s);
    // One file listed 400 times is enough, because duplicates stay separate rows and each needs
    // its own details.
    list(QStringList(400, file));
    QString chosen;
    int rowsAtOpen = 0;
    dialogs.dialogs.push_back([&](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmListFile&>(d);
        // Counted before the event loop turns again, so rows added later by the worker's results
        // would not be included.
        rowsAtOpen = chooser.lvwList->topLevelItemCount();
        // Reading 400 files may take longer than the default wait of five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.DetailsRead(); }, 30000));
        int named = 0;
        // Each comparison adds 0 or 1, so 400 means that no row was left without its project name.
        for (int i = 0; i < chooser.lvwList->topLevelItemCount(); ++i)
            named += chooser.lvwList->topLevelItem(i)->text(TfrmListFile::colName) == u"甲"_s;
        EXPECT_EQ(named, 400);
        return int(TfrmListFile::mrCancel);
    });
    chosen = path(u"SavePath.txt"_s);
    EXPECT_FALSE(SelectListFile(u"加载"_s, chosen));
    EXPECT_EQ(rowsAtOpen, 400);
}

// A chooser closed before its details came leaves the reader to stop on its own.
TEST_F(ChooserDetails, ClosingBeforeTheDetailsCameIsSafe)
{
    const QString file = application(u"a.xml"_s, u"甲"_s);
    list(QStringList(300, file));
    // Each round cancels without waiting for the 300 rows, so the reader of one chooser may still
    // be at work when the next opens.
    for (int i = 0; i < 5; ++i) {
        dialogs.dialogs.push_back([](QDialog&) { return int(TfrmListFile::mrCancel); });
        QString chosen = path(u"SavePath.txt"_s);
        EXPECT_FALSE(SelectListFile(u"加载"_s, chosen));
    }
    // Lets late results be delivered while the test still runs, so that one reaching a destroyed
    // chooser would show up here.
    QTest::qWait(50);
}

} // namespace
