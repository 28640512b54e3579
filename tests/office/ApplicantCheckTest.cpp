// The applicant's own check: after a successful Save the form tells what the office's check
// will find in the saved file and its folder, in the office's words; a clean save's message
// stays as it was.
#include "check/ApplicantCheck.h"
#include "FilledForm.h"
#include "QueltWindow.h"
#include "application/SavePaths.h"
#include "mainform/SaveCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kSaved = QStringLiteral("保存成功，请检查文件 ：\n\r  ");
const QString kNotice = QStringLiteral("请注意，收件检查会指出：");

class ApplicantCheckTest : public QueltWindow
{
protected:
    // The check is installed through a free function rather than on the form, so it would outlast
    // this fixture; TearDown puts an empty one back.
    void SetUp() override
    {
        QueltWindow::SetUp();
        const QString templateFile = app(QStringLiteral("Quelt.xml"));
        // The lambda runs at a later save, after SetUp has returned, so it holds its own copy of
        // the template path.
        SetSaveCheck(
            [templateFile](const QString& file) { return ApplicantFindings(file, templateFile); });
        showActive();
        FillCompleteForm(*form);
    }
    void TearDown() override { SetSaveCheck({}); }

    QString chosen() const { return QDir(out.path()).filePath(QStringLiteral("申报.xml")); }
    // The path handed to save() is only the choice. SaveTargetFor turns it into the folder and
    // file name that lay() and officeLines() work with, so the tests must not look for the result
    // at chosen().
    QString target() const { return SaveTargetFor(chosen()).FileName; }
    // Files that were in the application's folder before the save.
    void lay(const QStringList& names) const
    {
        QDir().mkpath(SaveTargetFor(chosen()).Folder);
        for (const QString& name : names) {
            QFile file(QDir(SaveTargetFor(chosen()).Folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
    }

    // The finding lines of quelt-check's report on the saved file, as the office reads them.
    QStringList officeLines() const
    {
        QProcess check;
        // The tool gets the same Quelt.xml as the check set in SetUp, so a difference between the
        // two reports can't come from the template.
        check.start(QStringLiteral(QUELT_CHECK),
                    {target(), QStringLiteral("--template"), app(QStringLiteral("Quelt.xml"))});
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(check.waitForFinished(60000));
        QStringList lines;
        // Finding lines are told from the rest of the report by an indent of four spaces, which is
        // trimmed off so that only the wording is compared.
        for (const QString& line : QString::fromUtf8(check.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QStringLiteral("    ")))
                lines << line.trimmed();
        return lines;
    }

    QTemporaryDir out;
};

TEST_F(ApplicantCheckTest, ACleanSaveKeepsItsMessage)
{
    save(chosen());
    ASSERT_FALSE(dialogs.messageTexts().isEmpty());
    const QString message = dialogs.messageTexts().last();
    EXPECT_TRUE(message.startsWith(kSaved)) << message.toStdString();
    EXPECT_FALSE(message.contains(kNotice)) << message.toStdString();
    EXPECT_EQ(officeLines(), QStringList());
}

TEST_F(ApplicantCheckTest, WhatTheOfficeWillFindIsToldInItsWords)
{
    form->edtSqjf->setText(QStringLiteral("20")); // above 总投入 12.5
    lay({QStringLiteral("旧版申报书.doc")});
    save(chosen());
    const QString message = dialogs.messageTexts().last();
    ASSERT_TRUE(message.startsWith(kSaved)) << message.toStdString();
    const qsizetype at = message.indexOf(QStringLiteral("\n\n") + kNotice + u'\n');
    ASSERT_GE(at, 0) << message.toStdString();
    // The text from `at` opens with two line breaks. Skipping empty parts leaves the notice as the
    // first element, and mid(1) drops it, so only the findings remain.
    QStringList told = message.mid(at).split(u'\n', Qt::SkipEmptyParts).mid(1);
    for (QString& line : told)
        line = line.trimmed();
    const QStringList office = officeLines();
    // One finding for the amount, 20 against 12.5, and one for the old file in the folder.
    ASSERT_EQ(office.size(), 2) << office.join(u'\n').toStdString();
    EXPECT_EQ(told, office);
    EXPECT_TRUE(office.join(u'\n').contains(QStringLiteral("旧版申报书.doc")));
    EXPECT_TRUE(office.join(u'\n').contains(QStringLiteral("申请经费：")));
}

TEST_F(ApplicantCheckTest, TenFindingsAreListedThenTheCount)
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("旧文件%1.doc").arg(i);
    lay(names);
    save(chosen());
    const QString message = dialogs.messageTexts().last();
    const qsizetype at = message.indexOf(kNotice);
    ASSERT_GE(at, 0) << message.toStdString();
    // Empty parts are kept here, so a stray blank line or a trailing line break would change the
    // count below.
    const QStringList lines = message.mid(at).split(u'\n').mid(1);
    // Twelve leftover files give twelve findings: ten listed lines plus the closing count make 11.
    ASSERT_EQ(lines.size(), 11) << message.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("  ……共 12 项，以上是前 10 项。"));
    // lines[0] to lines[9] must match the office's first ten in order as well as in wording.
    EXPECT_EQ(officeLines().mid(0, 10), [&] {
        QStringList first;
        for (int i = 0; i < 10; ++i)
            first << lines[i].trimmed();
        return first;
    }());
}

} // namespace
