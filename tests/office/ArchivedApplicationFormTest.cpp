// An application of an archive opened from the office window, then in the form as `quelt
// FILE` opens it: the form's title says the file is read-only, and its attachment rows lead
// to the files the archive held.
#include "MakeArchive.h"
#include "OfficeWindow.h"
#include "ResultsModel.h"

#include "FormStandIn.h"
#include "QtPrinters.h"
#include "QueltWindow.h"
#include "mainform/AttachRows.h"

#include <QScopeGuard>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace testarchive;

namespace {

class ArchivedApplicationForm : public QueltWindow
{
};

TEST_F(ArchivedApplicationForm, TheFormSaysItIsReadOnlyAndItsAttachmentRowsLeadToTheArchivedFiles)
{
    QTemporaryDir out;
    qputenv("QUELT_OFFICE_FORM_PROGRAM", QFile::encodeName(WriteFormStandIn(out.path())));
    const auto unset = qScopeGuard([] { qunsetenv("QUELT_OFFICE_FORM_PROGRAM"); });
    const QByteArray letter = "the letter";
    const QByteArray sheet = "the budget";
    const QString archive = out.filePath(u"收件.zip"_s);
    ASSERT_TRUE(makeArchive(archive, u"zip"_s,
                            {applicationEntry(u"张三/张三.xml"_s, kAttachments),
                             fileEntry(u"张三/申报书.doc"_s, letter),
                             fileEntry(u"张三/预算表.xls"_s, sheet)}));

    TOfficeWindow office(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"));
    office.OpenPaths({archive});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !office.IsChecking(); }, 60000));
    ASSERT_EQ(office.Model()->rowCount(), 1);
    office.Table()->selectRow(0);
    office.OpenSelected();
    QFile args(out.filePath(u"args"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(args.fileName()).size() > 0; }, 10000));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString copy = QString::fromUtf8(args.readAll()).trimmed();

    showActive();
    form->OpenFile(copy);
    EXPECT_EQ(form->windowTitle(), u"张三.xml（只读）[*] - Quelt"_s);
    const QStringList files = form->AttachRows().Files();
    ASSERT_EQ(files.size(), 2) << files.join(u" | ").toStdString();
    EXPECT_EQ(readBytes(files[0]), letter) << files[0].toStdString();
    EXPECT_EQ(readBytes(files[1]), sheet) << files[1].toStdString();

    // A file that may be written is named plainly.
    const QString own = app(u"自己的.xml"_s);
    ASSERT_TRUE(QFile::copy(copy, own));
    ASSERT_TRUE(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    form->OpenFile(own);
    EXPECT_EQ(form->windowTitle(), u"自己的.xml[*] - Quelt"_s);
}

} // namespace
