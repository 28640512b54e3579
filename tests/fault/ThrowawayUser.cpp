/*
 * Looks up system programs and readies an account under which a root process can start children.
 * The checks build on each other: root first, then the account, then a trial run as that user; the
 * first to fail fills *why and returns an empty name.
 */
#include "ThrowawayUser.h"

#include "ChildProcess.h"

#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

QString systemProgram(const char* name)
{
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty())
        return found;
    // Given explicit folders, findExecutable searches those instead of PATH; the result is empty
    // when neither holds the program.
    return QStandardPaths::findExecutable(QLatin1String(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

QString throwawayUser(std::string* why)
{
    static const QString name = QStringLiteral("quelt-probe");
    if (::geteuid() != 0) {
        *why = "not running as root: cannot act as another user";
        return QString();
    }
    if (!::getpwnam("quelt-probe")) {
        // Tests in parallel: one adds the user, the others wait for it.
        const int lock = ::open("/tmp/quelt-probe-user.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        // Asked again under the lock, since another process may have added the user during the
        // wait.
        if (!::getpwnam("quelt-probe"))
            runChild({systemProgram("useradd"), QStringLiteral("--system"),
                      QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                      QStringLiteral("/usr/sbin/nologin"), name});
        // Closing the descriptor releases the flock.
        if (lock >= 0)
            ::close(lock);
    }
    // The outcome of useradd is judged here, by whether the account now exists.
    if (!::getpwnam("quelt-probe")) {
        *why = "useradd could not add a user";
        return QString();
    }
    const ChildResult works = runChild({systemProgram("runuser"), QStringLiteral("-u"), name,
                                        QStringLiteral("--"), QStringLiteral("/bin/true")});
    if (!works.exitedWith(0)) {
        *why = "runuser does not work here: " + works.describe();
        return QString();
    }
    return name;
}
