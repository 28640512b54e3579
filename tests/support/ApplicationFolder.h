#pragma once

#include "mainform/UnitMain.h"

#include "Overrides.h"

// Points the window's flows at folder (template, saved-file list, save proposal) for the
// guard's lifetime; afterwards they use the folder they used before (at first the
// executable's).
[[nodiscard]] inline ScopedOverride OverrideApplicationFolder(const QString& folder)
{
    static QString current; // what the guards have set, for the one that ends to put back
    return OverrideSetting([] { return current; },
                           [](const QString& f) {
                               current = f;
                               TfrmQuelt::SetApplicationFolder(f);
                           },
                           folder);
}
