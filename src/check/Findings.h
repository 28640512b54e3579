#pragma once

#include <QString>

#include <vector>

// One thing the check found in an application: a problem fails it, a warning does not.
struct TFinding
{
    enum Level { Problem, Warning };

    QString Field; // the field's title as the table heads it, or "文件" for the file itself
    QString Text;  // the whole sentence, beginning with Field and "："
    Level Severity = Problem;
};

using TFindings = std::vector<TFinding>;

// A finding about a field: "<title>：<what>".
inline TFinding Found(const QString& field, const QString& what,
                      TFinding::Level level = TFinding::Problem)
{
    return {field, field + u'：' + what, level};
}
