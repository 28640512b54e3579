#pragma once

#include "Options.h"

#include <cstdio>

enum TCheckExit {
    ExitPassed = 0,     // every application passed, warnings allowed
    ExitProblems = 1,   // an application has a problem
    ExitUnreadable = 2, // a path could not be read, or an output not written
    ExitUsage = 64,
};

// The whole run: finds and checks the applications, prints the report to out, writes the
// tables asked for; messages about paths and outputs go to err, and so does the progress
// bar when err is a terminal.
int RunCheck(const TCheckOptions& options, std::FILE* out, std::FILE* err);
