// quelt-check: the programme office's check of every application it received.
#include "Options.h"
#include "Run.h"

#include <QCoreApplication>

#include <cstdio>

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
        const bool printed =
            PrintText(stdout, options->Help ? line.HelpText() : line.VersionText()) &&
            std::fflush(stdout) == 0;
        return printed ? ExitPassed : ExitUnreadable;
    }
    return RunCheck(*options, stdout, stderr);
}
