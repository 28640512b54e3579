// Archives cut short at every few bytes, of each format: quelt-check ends of its own each
// time (no crash, no hang), and says something of every one of them, on the report or as a
// path it could not read, in Chinese.
#include "CheckProcess.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ArchiveDamage, EveryCutOfEveryFormatIsAccountedFor)
{
    QTemporaryDir dir;
    const QString good = QStringLiteral(QUELT_TEST_DATA "/check/received/13 压缩包/");
    const QStringList archives = {u"赵六（苏州科技大学）.zip"_s, u"周九（江苏大学）.7z"_s,
                                  u"吴十（南京工业大学）.tar.gz"_s, u"郑一（南京邮电大学）.rar"_s};
    const QStringList endings = {u".zip"_s, u".7z"_s, u".tar.gz"_s, u".rar"_s};
    int runs = 0;
    for (qsizetype a = 0; a < archives.size(); ++a) {
        QFile source(good + archives[a]);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        ASSERT_GT(whole.size(), 100);
        // Thirty cuts spread over the archive, and the first bytes one by one.
        QList<qsizetype> cuts;
        for (qsizetype at = 0; at < 12; ++at)
            cuts << at;
        for (int i = 1; i < 30; ++i)
            cuts << whole.size() * i / 30;
        QStringList named;
        for (const qsizetype cut : cuts) {
            const QString name =
                QStringLiteral("cut%1%2").arg(cut, 6, 10, QChar(u'0')).arg(endings[a]);
            QFile out(dir.filePath(name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(whole.left(cut));
            named << name;
        }
        for (const QString& name : named) {
            SCOPED_TRACE(name.toStdString());
            const checkprocess::Run result = checkprocess::run({name}, dir.path());
            ++runs;
            ASSERT_GE(result.exitCode, 0) << "did not end of its own";
            EXPECT_LE(result.exitCode, 2);
            const bool reported = checkprocess::parse(result.out).paths.size() > 0;
            const bool unreadable = result.err.contains(u"无法读取压缩包 "_s + name);
            // Said in Chinese, libarchive's detail after it.
            if (unreadable) {
                EXPECT_TRUE(
                    result.err.contains(u"无法读取压缩包 "_s + name + u"（压缩包已损坏或不完整"_s))
                    << result.err.toStdString();
            }
            EXPECT_TRUE(reported || unreadable)
                << result.out.toStdString() << result.err.toStdString();
        }
        for (const QString& name : named)
            QFile::remove(dir.filePath(name));
    }
    EXPECT_EQ(runs, 4 * 41);
}
