#pragma once

// quelt-check run as a process over files a test lays out, for the archive tests.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace checkprocess {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline Run run(const QStringList& arguments, const QString& folder,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               const QString& program = QStringLiteral(QUELT_CHECK))
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted() || !process.waitForFinished(300000) ||
        process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// What the report says of a path: the verdict's word (通过, 警告, 有问题, 跳过), the finding
// lines under it ("问题  …"), and the reason given for a skipped entry.
struct Said
{
    QString verdict;
    QStringList findings;
    QString reason;
    bool operator==(const Said&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Said& said)
{
    return os << said.verdict.toStdString() << " [" << said.findings.join(u" | ").toStdString()
              << "] " << said.reason.toStdString();
}

// The report by path (a path told again further down keeps what was said first), and the
// totals line.
struct Report
{
    std::map<QString, Said> paths;
    QString totals;
};

inline Report parse(const QString& out)
{
    Report report;
    Said* current = nullptr;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("    "))) {
            if (current)
                current->findings << line.mid(4);
            continue;
        }
        current = nullptr;
        if (line.startsWith(QStringLiteral("共 "))) {
            if (report.totals.isEmpty())
                report.totals = line;
            continue;
        }
        const qsizetype gap = line.indexOf(QStringLiteral("  "));
        if (gap <= 0)
            continue;
        Said said;
        said.verdict = line.left(gap).section(u' ', 0, 0);
        QString path = line.mid(gap + 2);
        if (said.verdict == QStringLiteral("跳过") && path.endsWith(u'）')) {
            const qsizetype why = path.lastIndexOf(u'（');
            said.reason = path.mid(why + 1).chopped(1);
            path.truncate(why);
        }
        const auto [at, added] = report.paths.try_emplace(path, said);
        if (added)
            current = &at->second;
    }
    return report;
}

// The peak resident set of quelt-check over the arguments (VmHWM, as wait4 reports it for
// the child), in KiB; -1 when it did not exit of its own (a signal, a crash).
inline long peakKiB(const QStringList& arguments, const QString& folder)
{
    std::vector<QByteArray> bytes = {QByteArray(QUELT_CHECK)};
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(folder).constData());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage usage = {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return -1;
    return usage.ru_maxrss;
}

// Runs a Python script with arguments; true when it ends with 0.
inline bool python(const QString& script, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(QUELT_PYTHON),
                  QStringList{QStringLiteral("-c"), script} + arguments);
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace checkprocess
