#pragma once

#include "check/CheckApplication.h"

#include <QString>

// The template the program itself would use: Quelt.xml beside the executable, else
// share/quelt/Quelt.xml beside the executable's folder. Empty when neither is there.
QString FindTemplate();

// The byte limits the template gives the form's keys that the field table limits; false with the
// reason in error when it does not load or holds none of the form's keys.
bool LoadLimits(const QString& path, TLimits* limits, QString* error);
