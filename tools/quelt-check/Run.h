#pragma once

#include "Options.h"

#include <cstdio>

enum TCheckExit {
    ExitPassed = 0,     // applications were found and every one passed, warnings allowed
    ExitProblems = 1,   // an application has a problem
    ExitUnreadable = 2, // a path or an entry could not be read, an output not written, or
                        // no application was found at all
    ExitUsage = 64,     // a wrong argument, an output that is an input or another's file
};

// The whole run: finds and checks the applications, prints the report to out (to err when a
// table goes to standard output), writes the tables asked for; messages about paths and
// outputs go to err, and so does the progress bar when err is a terminal.
int RunCheck(const TCheckOptions& options, std::FILE* out, std::FILE* err);
