// Names with every character a Linux file name can hold, and attach values of thousands of
// parts: the save folder, the application file, the attachment copies and the attach value
// must all keep them exactly, and nothing may slow to a crawl.
#include "FaultFiles.h"
#include "FilledForm.h"
#include "Growth.h"
#include "QueltWindow.h"
#include "application/AttachValue.h"
#include "application/SavePaths.h"
#include "base/FileCopy.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"

#include "platform/Buttons.h"
#include "platform/Panels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace faultfiles;

namespace {

// Every character whose UTF-8 bytes a file name may hold: the bytes 1 to 127 but "/", and
// characters that bring in each byte that UTF-8 uses above 127 (U+0080 to U+00FF for the
// continuation bytes, then one character per lead byte). QString names cannot hold the
// bytes that are never UTF-8 (0xC0, 0xC1, 0xF5 to 0xFF).
QString everyCharacter()
{
    QString all;
    for (char16_t c = 1; c < 128; ++c)
        if (c != u'/')
            all += QChar(c);
    for (char16_t c = 0x80; c <= 0xFF; ++c)
        all += QChar(c);
    for (char32_t c = 0x100; c < 0x800; c += 0x40) // lead bytes C4 to DF
        all += QString::fromUcs4(&c, 1);
    for (char32_t c = 0x800; c < 0x10000; c = (c & ~0xFFFU) + 0x1000)      // lead bytes E0 to EF
        all += QString::fromUcs4(&c, 1);                                   // U+D000 is no surrogate
    for (char32_t c : {0x10000U, 0x40000U, 0x80000U, 0xC0000U, 0x100000U}) // F0 to F4
        all += QString::fromUcs4(&c, 1);
    return all;
}

// A name as a value XML can hold: without the control characters a file name may have.
QString xmlValueOf(QString name)
{
    name.removeIf([](QChar c) { return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r'; });
    return name;
}

// The characters cut into names that fit the 255 bytes of a file name, a suffix and all.
QStringList namesOfEveryCharacter(const QString& suffix)
{
    QStringList names;
    const QString all = everyCharacter();
    QString name;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].isHighSurrogate()) {
            name += all.mid(i, 2);
            ++i;
        } else {
            name += all[i];
        }
        if ((name + suffix).toUtf8().size() > 200) {
            names << name + suffix;
            name.clear();
        }
    }
    if (!name.isEmpty())
        names << name + suffix;
    return names;
}

// Names people give files, awkward ones included.
const QStringList AwkwardNames = {
    QStringLiteral("张三(环保所)"),  QStringLiteral(" 前后有空格 "), QStringLiteral("..两个点"),
    QStringLiteral(".隐藏"),         QStringLiteral("a;b;c"),        QStringLiteral("反\\斜\\杠"),
    QStringLiteral("C:盘"),          QStringLiteral("-减号"),        QStringLiteral("*?[]通配"),
    QStringLiteral("$HOME'\"引号`"), QStringLiteral("全角　空格"),   QStringLiteral("a.b.c.xml"),
};

class HostileNames : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString folder() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// The save folder and file that a chosen name gives are created and written under exactly
// that name, whatever it holds.
TEST_F(HostileNames, SaveTargetsKeepEveryCharacter)
{
    const QString templateFile = QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml");
    QStringList names = namesOfEveryCharacter(QStringLiteral(".xml")) + AwkwardNames;
    for (const QString& name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        const QString chosen = folder() + u'/' + name;
        const TSaveTarget target = SaveTargetFor(chosen);
        const qsizetype dot = name.indexOf(u'.');
        const QString stem = dot < 0 ? name : name.left(dot);
        const QString file = dot < 0 ? name + QStringLiteral(".xml") : name;
        const QString expectedFolder =
            stem.isEmpty() ? folder() + u'/' : folder() + u'/' + stem + u'/';
        EXPECT_EQ(target.Folder, expectedFolder);
        EXPECT_EQ(target.FileName, expectedFolder + file);
        if (!stem.isEmpty()) {
            ASSERT_TRUE(QDir().mkdir(target.Folder)) << target.Folder.toStdString();
        }

        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(templateFile));
        document.SetValue(QStringLiteral("kyName"), xmlValueOf(name));
        ASSERT_TRUE(document.SaveToFile(target.FileName)) << document.ErrorText().toStdString();
        EXPECT_TRUE(entries(target.Folder).contains(file));
        TOperateXML back;
        ASSERT_TRUE(back.LoadFromFile(target.FileName)) << back.ErrorText().toStdString();
        EXPECT_EQ(back.GetValue(QStringLiteral("kyName")), xmlValueOf(name));
    }
}

TEST_F(HostileNames, AttachmentCopiesKeepEveryCharacterAndEveryByte)
{
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("from")));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("to")));
    const QStringList names = namesOfEveryCharacter(QString()) + AwkwardNames;
    QByteArray content;
    for (int b = 0; b < 256; ++b)
        content += char(b);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString source = folder() + QStringLiteral("/from/") + name;
        const QString destination = folder() + QStringLiteral("/to/") + name;
        ASSERT_TRUE(writeBytes(source, content + name.toUtf8()));
        QString error;
        ASSERT_TRUE(CopyFileReplacing(source, destination, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(destination), content + name.toUtf8());
        // Again over the first copy, and onto itself.
        ASSERT_TRUE(writeBytes(source, name.toUtf8()));
        ASSERT_TRUE(CopyFileReplacing(source, destination, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(destination), name.toUtf8());
        ASSERT_TRUE(CopyFileReplacing(destination, destination, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(destination), name.toUtf8());
    }
    EXPECT_EQ(entries(folder() + QStringLiteral("/to")).size(), names.size());
}

// What the attach value can carry back: no ";", nothing a split trims at either end.
TEST(AttachCopyName, IsWhatTheAttachValueGivesBack)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/d/附件.doc", u"附件.doc"},
        {u"/d/a;b;c.doc", u"a；b；c.doc"},
        {u"/d/x:a\\b.doc", u"x：a＼b.doc"},
        {u"/d/ 前后	空格 	", u"前后	空格"},
        {u"/d/名", u"名"},
        {u"/d/;", u"；"},
        {u"/d/ 	 ", u"_"},
        {u"/d/..", u".."},
        // What XML 1.0 cannot hold, even as a reference, becomes the character's picture.
        {u"/d/a\u0001b\u000b\u001f\tc\u0002", u"a\u2401b\u240b\u241f\tc"},
        {u"/d/\u0001", u"_"},
    };
    for (const auto& [path, name] : cases) {
        const QString copyName = AttachCopyName(QString::fromUtf16(path));
        EXPECT_EQ(copyName, QString::fromUtf16(name));
        QStringList parts;
        SplitText(QStringLiteral(";"), QStringLiteral("first;") + copyName, parts);
        EXPECT_EQ(parts, (QStringList{QStringLiteral("first"), copyName}));
    }
}

// Ten thousand parts split in linear time, each trimmed, none lost.
TEST(LongAttachValue, SplitsIntoEveryPart)
{
    const auto value = [](long long count, QStringList* names = nullptr) {
        QStringList parts;
        for (long long i = 0; i < count; ++i)
            parts << QStringLiteral("附件%1.doc").arg(i);
        if (names)
            *names = parts;
        return u' ' + parts.join(QStringLiteral(" ;\t")) + u'\n';
    };
    QStringList parts;
    QStringList split;
    SplitText(QStringLiteral(";"), value(10000, &parts), split);
    EXPECT_EQ(split, parts);

    const QString texts[2] = {value(2500), value(10000)};
    const TGrowth growth = MeasureGrowth(
        [&texts](long long count) {
            QStringList pieces;
            SplitText(QStringLiteral(";"), texts[count == 2500 ? 0 : 1], pieces);
            EXPECT_EQ(pieces.size(), count);
        },
        2500);
    EXPECT_LT(growth.ratio(), kLinearGrowth) << growth;

    SplitText(QStringLiteral(";"), QString(10000, u';'), split);
    EXPECT_EQ(split, QStringList(10001, QString()));
}

// The window: a saved application whose attach value names thousands of files comes back
// with one row per name, in order, each pointing at its file.
class LongAttachLoad : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        form->show();
    }

    // An application in folder name of the application folder with count attachment names.
    QString writeApplication(const QString& name, int count, QStringList* names = nullptr)
    {
        const QString saveFolder = app(name);
        EXPECT_TRUE(QDir().mkpath(saveFolder));
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << QStringLiteral("附件%1.txt").arg(i);
        const QString file = saveFolder + u'/' + name + QStringLiteral(".xml");
        TOperateXML document;
        EXPECT_TRUE(document.LoadFromFile(app(QStringLiteral("Quelt.xml"))));
        for (const auto& [key, value] : {std::pair{"kySort1", "01"},
                                         {"kySort2", "0100"},
                                         {"schoolrecord", "00"},
                                         {"fillTime", "2010-01-02"},
                                         {"Place", "1371"},
                                         {"itemLevel", "0"}})
            document.SetValue(QLatin1String(key), QLatin1String(value));
        document.SetValue(QStringLiteral("attach"), parts.join(u';'));
        EXPECT_TRUE(document.SaveToFile(file)) << document.ErrorText().toStdString();
        if (names)
            *names = parts;
        return file;
    }

    // Milliseconds a load of file takes in a new window.
    qint64 timedLoad(const QString& file)
    {
        EXPECT_TRUE(writeBytes(listFile(), QFile::encodeName(file) + "\r\n"));
        QElapsedTimer timer;
        timer.start();
        load([](const QStringList& rows) { return rows.size() == 1 ? 0 : -1; });
        const qint64 ms = timer.elapsed();
        EXPECT_EQ(onlyMessage().text, QStringLiteral("加载文件数据完成"));
        return ms;
    }
};

TEST_F(LongAttachLoad, EveryPartBecomesARow)
{
    constexpr int Parts = 10000;
    QStringList names;
    const QString file = writeApplication(QStringLiteral("多附件"), Parts, &names);
    const QString saveFolder = QFileInfo(file).absolutePath();
    const qint64 ms = timedLoad(file);
    std::printf("loading %d attachment rows took %lld ms\n", Parts, static_cast<long long>(ms));

    EXPECT_EQ(form->edtAttach->text(), names.first());
    EXPECT_EQ(form->AttachRows().NextRow(), Parts);
    ASSERT_EQ(form->AttachRows().Paths().size(), Parts);
    for (int i : {1, 2, Parts / 2, Parts - 1}) {
        auto* edit = form->FlatPanel1->findChild<TFlatEdit*>(QStringLiteral("edtAttach%1").arg(i),
                                                             Qt::FindDirectChildrenOnly);
        ASSERT_NE(edit, nullptr) << i;
        EXPECT_EQ(edit->text(), names[i]);
        EXPECT_FALSE(edit->isHidden());
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(QDir::fromNativeSeparators(form->AttachRows().Paths().at(i)),
                  saveFolder + u'/' + names[i]);
    }
}

// With the pointer resting over the window, each row shown on its own made Qt look for the
// widget under the pointer among all rows before it: quadratic time. Four times the rows
// must take about four times as long, not sixteen.
TEST_F(LongAttachLoad, TimeGrowsWithTheRowsNotTheirSquare)
{
    constexpr int Rows = 4000;
    const QString files[2] = {writeApplication(QStringLiteral("少"), Rows),
                              writeApplication(QStringLiteral("多"), 4 * Rows)};
    // The fastest of three loads of each, alternated, so that a busy moment of the machine
    // (other tests run beside this one) slows one load, not the figure.
    qint64 times[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    for (int run = 0; run < 6; ++run) {
        const int size = run % 2;
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Over the left-hand captions, where no row lies.
        QTest::mouseMove(form.get(), QPoint(40, 300));
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->underMouse()) << "the pointer is not over the window";
        times[size] = std::min(times[size], timedLoad(files[size]));
    }
    std::printf("%d rows: %lld ms, %d rows: %lld ms\n", Rows, static_cast<long long>(times[0]),
                4 * Rows, static_cast<long long>(times[1]));
    EXPECT_LT(times[1], 7 * std::max<qint64>(times[0], 50))
        << Rows << " rows took " << times[0] << " ms, " << 4 * Rows << " rows " << times[1]
        << " ms";
}

// Through the window, attachments and a save name with awkward characters come back from
// a save and a load as they went in.
class HostileWindowNames : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        form->show();
    }
    void fillForm() { FillCompleteForm(*form); }

    void attach(const QStringList& files)
    {
        dialogs.openFiles.push_back(files.first());
        QTest::mouseClick(form->btnLl, Qt::LeftButton);
        for (int row = 1; row < files.size(); ++row) {
            QTest::mouseClick(form->dxButton1, Qt::LeftButton);
            auto* browse = form->FlatPanel1->findChild<TdxButton*>(
                QStringLiteral("btnLl%1").arg(row), Qt::FindDirectChildrenOnly);
            ASSERT_NE(browse, nullptr);
            dialogs.openFiles.push_back(files[row]);
            QTest::mouseClick(browse, Qt::LeftButton);
        }
        EXPECT_TRUE(dialogs.openFiles.empty());
    }

    QStringList rowTexts() const
    {
        QStringList texts{form->edtAttach->text()};
        for (int row = 1; row < form->AttachRows().NextRow(); ++row) {
            auto* edit = form->FlatPanel1->findChild<TFlatEdit*>(
                QStringLiteral("edtAttach%1").arg(row), Qt::FindDirectChildrenOnly);
            texts << (edit ? edit->text() : QStringLiteral("<no row>"));
        }
        return texts;
    }
};

TEST_F(HostileWindowNames, AttachmentsAndSaveNameSurviveASaveAndALoad)
{
    // The attach value names files of every character: the application is kept in UTF-8,
    // which holds each of them as itself. (What a GB2312 file does with a character outside
    // GB2312 is the document's own matter, tested there.)
    {
        QStringDecoder fromGbk("GBK");
        const QString text = fromGbk.decode(readBytes(app(QStringLiteral("Quelt.xml"))));
        QByteArray utf8 = text.toUtf8();
        utf8.replace("encoding=\"GB2312\"", "encoding=\"UTF-8\"");
        ASSERT_TRUE(writeBytes(app(QStringLiteral("Quelt.xml")), utf8));
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        form->show();
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    QStringList names = {QStringLiteral("第一个附件.doc")};
    names += namesOfEveryCharacter(QString());
    names += AwkwardNames;
    QStringList files;
    for (const QString& name : std::as_const(names)) {
        files << sources.filePath(name);
        ASSERT_TRUE(writeBytes(files.last(), name.toUtf8())) << name.toStdString();
    }
    fillForm();
    attach(files);
    const QStringList shown = rowTexts();

    const QString chosen = app(QStringLiteral(" 张三;(环保所) 'x'.申报.xml"));
    save(chosen);
    const TSaveTarget target = SaveTargetFor(chosen);
    ASSERT_EQ(onlyMessage().icon, Dialogs::Icon::Information) << onlyMessage().text.toStdString();
    EXPECT_EQ(onlyMessage().text,
              QStringLiteral("保存成功，请检查文件 ：\n\r  ") + target.FileName);
    // Every attachment copied under the name its row shows, byte for byte.
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(readBytes(target.Folder + shown[i]), names[i].toUtf8())
            << "row " << i << ": " << shown[i].toStdString();

    form.reset();
    form = std::make_unique<TfrmQuelt>();
    form->show();
    load([&](const QStringList& rows) { return int(rows.indexOf(target.FileName)); });
    ASSERT_EQ(onlyMessage().text, QStringLiteral("加载文件数据完成"));
    EXPECT_EQ(rowTexts(), shown);
    ASSERT_EQ(form->AttachRows().Paths().size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(readBytes(form->AttachRows().Paths().at(i)), names[i].toUtf8())
            << "row " << i << ": " << shown[i].toStdString();
}

// Applications saved under names of every character load back from the saved-file list.
// Line ends are left out: a list of one path per line cannot hold them.
TEST_F(HostileWindowNames, SaveNamesOfEveryCharacterLoadBack)
{
    fillForm();
    QStringList saved;
    QStringList titles;
    for (QString name : namesOfEveryCharacter(QStringLiteral(".xml")) + AwkwardNames) {
        name.remove(u'\r').remove(u'\n');
        SCOPED_TRACE(name.toStdString());
        // The field keeps no control characters; the title is what it shows.
        form->edtKtmc->setText(QStringLiteral("课题") + name.left(20));
        save(app(name));
        const TSaveTarget target = SaveTargetFor(app(name));
        // A name with nothing before its first "." gives no save folder of its own.
        if (target.Stem.isEmpty()) {
            EXPECT_EQ(onlyMessage().icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(onlyMessage().text.contains(QStringLiteral("未保存任何文件")));
            EXPECT_FALSE(QFileInfo::exists(target.FileName));
            continue;
        }
        titles << form->edtKtmc->text();
        ASSERT_EQ(onlyMessage().text,
                  QStringLiteral("保存成功，请检查文件 ：\n\r  ") + target.FileName);
        ASSERT_TRUE(QFileInfo(target.FileName).isFile());
        saved << target.FileName;
    }
    TSavedLines listed;
    for (const QString& file : std::as_const(saved))
        listed << SavedLineFor(file);
    EXPECT_EQ(ReadSavedFileList(listFile()), listed);
    for (qsizetype i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].toStdString());
        form->edtKtmc->clear();
        load([&](const QStringList& rows) { return int(rows.indexOf(saved[i])); });
        ASSERT_EQ(onlyMessage().text, QStringLiteral("加载文件数据完成"));
        EXPECT_EQ(form->edtKtmc->text(), titles[i]);
    }
}

} // namespace
