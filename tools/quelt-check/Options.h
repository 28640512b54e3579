#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct TCheckOptions
{
    std::vector<QByteArray> Paths; // as given, bytes for the file system
    std::vector<QString> Shown;    // the same, as text for the report
    QString Csv;                   // --csv OUT.csv
    QString Xlsx;                  // --xlsx OUT.xlsx
    QString Template;              // --template FILE; empty: found as the program finds it
    int Jobs = 0;                  // --jobs N; 0: one per core
    bool Help = false;
};

// The options, or nothing with the reason in error (a usage fault: exit 64).
std::optional<TCheckOptions> ParseOptions(const std::vector<QByteArray>& arguments, QString* error);

extern const char kUsage[];
