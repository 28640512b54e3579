// quelt-dump --pdf as the programme office runs it over the applications it receives.
#include "application/Application.h"
#include "document/UnitXML.h"
#include "print/PaperForm.h"

#include "PdfText.h"
#include "TempFolder.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

struct DumpRun
{
    // Stays -1 when the program did not start, crashed or ran out of time, so it matches none of
    // the exit codes the tests expect.
    int exitCode = -1;
    QByteArray err;
};

DumpRun dump(const QStringList& arguments)
{
    QProcess process;
    // The arguments go to the program as a list without a shell, so Chinese names, brackets and
    // spaces need no quoting.
    process.start(QStringLiteral(QUELT_DUMP), arguments);
    DumpRun run;
    if (!process.waitForStarted() || !process.waitForFinished(60000) ||
        process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// The 30 seconds are there to be dropped: the form's stamp shows 14:07.
const QDateTime kSavedAt(QDate(2026, 3, 5), QTime(14, 7, 30));

class DumpPdf : public TempFolder
{
protected:
    // An application saved from the template as name, last modified at kSavedAt.
    QString saved(const QString& name)
    {
        // Starts from the template and writes the application's values over it. The checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        TOperateXML document;
        EXPECT_TRUE(document.LoadFromFile(QStringLiteral(QUELT_TEMPLATE_SOURCE)));
        application.ToDocument(document);
        EXPECT_TRUE(document.SaveToFile(path(name))) << document.ErrorText().toStdString();
        // The time is set after saving, since the save itself would change it. Setting it needs an
        // open file, and ReadWrite keeps the contents.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(kSavedAt, QFileDevice::FileModificationTime));
        return path(name);
    }

    void SetUp() override
    {
        // Codes, not texts: the form has to turn 03 into 管理科学研究类 and 1380 into 连云港.
        application.SetValue(u"kySort1", u"03"_s);
        application.SetValue(u"kySort2", u"0312"_s);
        application.SetValue(u"Place", u"1380"_s);
        application.SetValue(u"kyName", u"江苏省低碳经济发展战略研究"_s);
        application.SetValue(u"kyPrincipal", u"李镕堃"_s);
        application.SetValue(u"devotion", u"88.8"_s);
        // A value of two lines; both must appear in the PDF.
        application.SetValue(u"referFruit", u"研究报告\r\n政策建议"_s);
        application.SetValue(u"attach", u"申报书.doc"_s);
    }

    TApplication application;
};

} // namespace

TEST_F(DumpPdf, WritesTheSavedFilesFormStampedWithItsNameAndModificationTime)
{
    const QString file = saved(u"李镕堃(镕达).xml"_s);
    const DumpRun run = dump({file, u"--pdf"_s, path(u"out.pdf"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString text = pdfText(path(u"out.pdf"_s));
    // Both sides are squeezed before comparing, because blanks in text read back from a PDF depend
    // on its layout.
    for (const char16_t* shown : {u"管理科学研究类", u"江苏省低碳经济发展战略研究", u"连云港",
                                  u"李镕堃", u"88.8", u"研究报告", u"政策建议", u"1. 申报书.doc",
                                  u"文件：李镕堃(镕达).xml　保存于 2026-03-05 14:07"})
        EXPECT_TRUE(squeezed(text).contains(squeezed(QString::fromUtf16(shown))))
            << QString::fromUtf16(shown).toStdString();
    // A form stamped with a file must not carry the draft mark.
    EXPECT_FALSE(text.contains(u"草稿"_s));

    // The same pages as the window's print of that file.
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    // Built in this process from the same file and the same stamp. The extracted text is compared
    // rather than the bytes of the two PDFs.
    ASSERT_TRUE(WritePaperFormPdf(path(u"same.pdf"_s), TApplication::FromDocument(document),
                                  TPaperStamp{file, QFileInfo(file).lastModified()}));
    EXPECT_EQ(text, pdfText(path(u"same.pdf"_s)));
}

// Code 1 stands for an application that cannot be loaded, 2 for a PDF that cannot be written and
// 64 for arguments that do not go together.
TEST_F(DumpPdf, ExitCodesSayWhatFailed)
{
    const QString good = saved(u"good.xml"_s);
    write(u"broken.xml"_s, "<?xml version=\"1.0\"?><Application><Field>");
    // Serves as the output of the first two cases, so a run that fails to load its input must
    // leave an existing PDF untouched.
    write(u"old.pdf"_s, "old");
    const struct
    {
        QStringList arguments;
        int exitCode;
        // Empty where the message's wording is left open; stderr must still say something.
        QString named; // stderr names it
    } cases[] = {
        {{path(u"missing.xml"_s), u"--pdf"_s, path(u"old.pdf"_s)}, 1, {}},
        {{path(u"broken.xml"_s), u"--pdf"_s, path(u"old.pdf"_s)}, 1, {}},
        {{good, u"--pdf"_s, path(u"nowhere/out.pdf"_s)}, 2, path(u"nowhere/out.pdf"_s)},
        {{good, u"--pdf"_s, dir.path()}, 2, dir.path()},
        {{good, u"--pdf"_s}, 64, u"--pdf"_s},
        {{good, u"--pdf"_s, path(u"a.pdf"_s), u"--pdf"_s, path(u"b.pdf"_s)}, 64, u"--pdf"_s},
        {{good, u"--get"_s, u"kyName"_s, u"--pdf"_s, path(u"a.pdf"_s)}, 64, u"--pdf"_s},
        {{good, u"--set"_s, u"kyName=x"_s, u"--save"_s, path(u"s.xml"_s), u"--pdf"_s,
          path(u"a.pdf"_s)},
         64,
         u"--pdf"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const DumpRun run = dump(c.arguments);
        // A run that never finished gives -1 and fails here.
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.named)) << run.err.toStdString();
        }
    }
    // Nothing failed was written: the old file stands, no other file appeared.
    EXPECT_EQ(read(u"old.pdf"_s), QByteArray("old"));
    // This also shows that the refused combinations did no part of their work: neither s.xml from
    // --save nor a.pdf was written.
    EXPECT_EQ(entries(), (QStringList{u"broken.xml"_s, u"good.xml"_s, u"old.pdf"_s}));
}

TEST(DumpPdfUsage, HelpNamesThePdfOption)
{
    QProcess process;
    process.start(QStringLiteral(QUELT_DUMP), {u"--help"_s});
    // Also false when the program could not be started, so no separate check is needed.
    ASSERT_TRUE(process.waitForFinished(60000));
    // Help is expected on standard output, unlike the error messages above, which are read from
    // stderr.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u"quelt-dump FILE --pdf OUT.pdf"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"--pdf OUT"_s)) << out.toStdString();
}
