// What quelt-check holds at once, measured as the peak resident set of the process: it
// follows --jobs, not the archive, and a deep path costs in proportion to its depth.
#include "CheckProcess.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using checkprocess::peakKiB;
using checkprocess::python;

namespace {

// An archive of n entries, each an XML file that inflates to mib MiB (white space inside
// its root), deflated to a few KiB each.
const QString kBigEntries =
    u"import sys, zipfile\n"
    u"out, n, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
    u"body = b'<?xml version=\"1.0\" encoding=\"GB2312\"?>\\n<Root>' + b' ' * (mib << 20) + "
    u"b'</Root>\\n'\n"
    u"with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
    u"    for i in range(n):\n"
    u"        z.writestr('a/%02d.xml' % i, body)\n"_s;

// One entry depth folders deep.
const QString kDeep = u"import sys, zipfile\n"
                      u"with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                      u"    z.writestr('a/' * int(sys.argv[2]) + 'a.xml', 'x')\n"_s;

// The least of a few runs: other processes on the machine only ever add to it.
long leastPeak(const QStringList& arguments, const QString& folder)
{
    // glibc raises its threshold for mapping large blocks as they are freed, and then keeps
    // what it took for them; a fixed threshold gives every entry's buffer back when it goes,
    // so what is measured is what the program holds.
    static const bool fixedThreshold = [] {
        qputenv("MALLOC_MMAP_THRESHOLD_", "1048576");
        return true;
    }();
    Q_UNUSED(fixedThreshold);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back for a while; what is measured is what the
    // program holds.
    static const bool once = [] {
        qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") +
                                    ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        return true;
    }();
    Q_UNUSED(once);
#endif
    long least = -1;
    for (int run = 0; run < 2; ++run) {
        const long peak = peakKiB(arguments, folder);
        if (peak < 0)
            return -1;
        least = least < 0 ? peak : std::min(least, peak);
    }
    return least;
}

} // namespace

TEST(ArchiveMemory, EntriesHeldAtOnceFollowTheThreadsNotTheArchive)
{
    // Six entries and eighteen: on two threads each pass has several entries, so both
    // archives are checked two entries at a time however the threads are scheduled.
    QTemporaryDir dir;
    constexpr int mib = 16;
    ASSERT_TRUE(python(kBigEntries, {dir.filePath(u"six.zip"_s), u"6"_s, QString::number(mib)}));
    ASSERT_TRUE(
        python(kBigEntries, {dir.filePath(u"eighteen.zip"_s), u"18"_s, QString::number(mib)}));
    for (const QString& jobs : {u"1"_s, u"2"_s}) {
        SCOPED_TRACE(jobs.toStdString());
        const long six = leastPeak({u"--jobs"_s, jobs, u"six.zip"_s}, dir.path());
        const long eighteen = leastPeak({u"--jobs"_s, jobs, u"eighteen.zip"_s}, dir.path());
        ASSERT_GT(six, 0);
        ASSERT_GT(eighteen, 0);
        // Entries held until the end would add twelve times 16 MiB.
        EXPECT_LT(eighteen, six + 4 * 1024 * mib)
            << "six entries: " << six << " KiB, eighteen: " << eighteen << " KiB";
    }
}

TEST(ArchiveMemory, APathThirtyTwoThousandFoldersDeepIsRefusedCheaply)
{
    QTemporaryDir dir;
    ASSERT_TRUE(python(kDeep, {dir.filePath(u"shallow.zip"_s), u"1"_s}));
    ASSERT_TRUE(python(kDeep, {dir.filePath(u"deep.zip"_s), u"32000"_s}));
    const checkprocess::Run result = checkprocess::run({u"deep.zip"_s}, dir.path());
    const checkprocess::Report report = checkprocess::parse(result.out);
    ASSERT_EQ(report.paths.size(), 1u) << result.out.toStdString();
    EXPECT_EQ(report.paths.begin()->first, u"deep.zip/a/……/a.xml"_s);
    EXPECT_EQ(report.paths.begin()->second.reason, u"路径有 32001 层，太深，未读取"_s);
    const long shallow = leastPeak({u"shallow.zip"_s}, dir.path());
    const long deep = leastPeak({u"deep.zip"_s}, dir.path());
    ASSERT_GT(shallow, 0);
    ASSERT_GT(deep, 0);
    EXPECT_LT(deep, shallow + 16 * 1024) << "shallow: " << shallow << " KiB, deep: " << deep;
}

TEST(ArchiveMemory, AnApplicationSixtyFoldersDeepIsChecked)
{
    QTemporaryDir dir;
    const QString script = u"import sys, zipfile\n"
                           u"with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           u"    z.write(sys.argv[2], '文件夹/' * 60 + '张三.xml')\n"_s;
    const QString good = QStringLiteral(
        QUELT_TEST_DATA "/check/received/10 重复/第一次（宿迁学院）/第一次（宿迁学院）.xml");
    ASSERT_TRUE(python(script, {dir.filePath(u"deep.zip"_s), good}));
    const checkprocess::Run result = checkprocess::run({u"deep.zip"_s}, dir.path());
    QString shown = u"deep.zip/"_s;
    for (int i = 0; i < 60; ++i)
        shown += u"文件夹/"_s;
    // Its attachments are not beside it: problems, but it was read and checked.
    const checkprocess::Report report = checkprocess::parse(result.out);
    ASSERT_TRUE(report.paths.count(shown + u"张三.xml"_s)) << result.out.toStdString();
    EXPECT_EQ(report.paths.at(shown + u"张三.xml"_s).verdict, u"有问题"_s);
    EXPECT_EQ(report.paths.at(shown + u"张三.xml"_s).findings.size(), 2);
}

#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer reserves far more address space than this
TEST(ArchiveMemory, AThrowWhileCheckingIsAFindingOnTheFileBeingChecked)
{
    // Under a limit on its address space that lets a small archive through, reading an entry
    // of 48 MiB throws bad_alloc on a checking thread: that file gets a finding, the other
    // file is checked, and the process ends as it should.
    QTemporaryDir dir;
    ASSERT_TRUE(python(kBigEntries, {dir.filePath(u"big.zip"_s), u"1"_s, u"48"_s}));
    const QString good =
        QStringLiteral(QUELT_TEST_DATA "/check/received/13 压缩包/赵六（苏州科技大学）.zip");
    ASSERT_TRUE(QFile::copy(good, dir.filePath(u"good.zip"_s)));
    const auto limited = [&](long kib, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(u"sh"_s, QStringList{u"-c"_s, u"ulimit -v \"$0\" && exec \"$@\""_s,
                                           QString::number(kib), QStringLiteral(QUELT_CHECK),
                                           u"--jobs"_s, u"1"_s} +
                                   arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        checkprocess::Run result;
        if (process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        return result;
    };
    // The least limit (to 2 MiB) under which the good archive alone is checked.
    long low = 8 * 1024;
    long high = 4 * 1024 * 1024;
    ASSERT_EQ(limited(high, {u"good.zip"_s}).exitCode, 0);
    while (high - low > 2048) {
        const long middle = (low + high) / 2;
        (limited(middle, {u"good.zip"_s}).exitCode == 0 ? high : low) = middle;
    }
    const checkprocess::Run result = limited(high + 16 * 1024, {u"big.zip"_s, u"good.zip"_s});
    EXPECT_EQ(result.exitCode, 2) << result.out.toStdString(); // a file not checked whole
    checkprocess::Report report = checkprocess::parse(result.out);
    EXPECT_EQ(report.paths[u"big.zip/a/00.xml"_s],
              (checkprocess::Said{
                  u"有问题"_s, {u"问题  文件：检查时出错，未检查完（std::bad_alloc）"_s}, {}}))
        << result.out.toStdString();
    EXPECT_EQ(report.paths[u"good.zip/赵六（苏州科技大学）/赵六（苏州科技大学）.xml"_s].verdict,
              u"通过"_s)
        << result.out.toStdString();
}
#endif
