#pragma once

#include "check/Batch.h"
#include "check/Received.h"

#include <vector>

// The checks across the batch, once every file is checked.

// A file in an application's folder that no application there names is a warning on each
// of them (the systems' own files apart; not where an application there did not load).
void WarnUnnamedFiles(const TReceived& received, std::vector<TChecked>& results, int jobs);

// The same 课题名称 with the same 申报单位 in several files: a warning on each, naming a few
// of the others.
void WarnDuplicates(const TReceived& received, std::vector<TChecked>& results);
