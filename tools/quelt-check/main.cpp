// quelt-check: the programme office's check of every application it received.
#include "Options.h"
#include "Run.h"

#include <QCoreApplication>

#include <cstdio>

// Hands over the arguments as the raw bytes of argv, without the program name. When ParseOptions
// refuses them, the reason and usage text go to stderr and RunCheck never starts.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    QString error;
    const std::optional<TCheckOptions> options = ParseOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "quelt-check: %s\n\n%s", error.toUtf8().constData(), kUsage);
        return ExitUsage;
    }
    return RunCheck(*options, stdout, stderr);
}
