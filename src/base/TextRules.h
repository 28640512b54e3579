#pragma once

#include <QString>
#include <QStringView>

// The program's trim: every character of code 32 or below goes from both ends;
// anything above (the full-width space included) stays.
QString TrimText(QStringView text);

// A caption as a screen reader should say it: without the blanks (ASCII and full-width)
// that space its characters out on the screen ("保 存" gives "保存").
QString WithoutBlanks(QStringView text);
