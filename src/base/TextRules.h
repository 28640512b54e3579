#pragma once

#include <QString>
#include <QStringView>

// The program's trim: every character of code 32 or below goes from both ends;
// anything above (the full-width space included) stays.
QString TrimText(QStringView text);
