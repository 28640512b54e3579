// quelt-check: the programme office's check of every application it received.
#include "Options.h"
#include "Run.h"

#include "base/SystemReason.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

// Answers help and version requests itself and leaves other runs to RunCheck, whose result becomes
// the exit status.
int main(int argc, char** argv)
{
    SilenceQtMessages();
    QCoreApplication application(argc, argv);
    TToolCommandLine line = CheckCommandLine();
    QString error;
    const std::optional<TCheckOptions> options = ParseOptions(line, argc, argv, &error);
    if (!options) {
        PrintText(stderr, line.UsageMessage(error));
        return ExitUsage;
    }
    if (options->Help || options->Version) {
        // Buffered output can fail as late as the flush, for example on a full disk, so success is
        // returned only after it; errno then supplies the reason.
        if (PrintText(stdout, options->Help ? line.HelpText() : line.VersionText()) &&
            std::fflush(stdout) == 0)
            return ExitPassed;
        PrintText(stderr, QStringLiteral("quelt-check: 未能完整写到标准输出（%1）\n")
                              .arg(SystemReasonText(errno)));
        return ExitUnreadable;
    }
    return RunCheck(*options, stdout, stderr);
}
