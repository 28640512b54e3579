#pragma once

#include "ToolCommandLine.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct TCheckOptions
{
    std::vector<QByteArray> Paths; // as given, bytes for the file system
    std::vector<QString> Shown;    // the same, as text for the report
    QString Csv;                   // --csv OUT.csv; "-": standard output
    QString Xlsx;                  // --xlsx OUT.xlsx; "-": standard output
    QString Template;              // --template FILE; empty: found as the program finds it
    int Jobs = 0;                  // --jobs N; 0: one per core
    bool Help = false;
    bool Version = false;
};

// quelt-check's command line: its options, help and version.
TToolCommandLine CheckCommandLine();

// The options, or nothing with the reason in error (a wrong argument: exit 64).
std::optional<TCheckOptions> ParseOptions(TToolCommandLine& line, int argc, char** argv,
                                          QString* error);
