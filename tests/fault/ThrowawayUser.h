#pragma once

#include <QString>

#include <string>

// The full path of a system program (a child is started without a search of PATH), found
// on PATH or in the system's sbin folders.
QString systemProgram(const char* name);

// A user without root's power over permissions ("quelt-probe", a system user without a home,
// added once and kept: tests in parallel share it), for what root would never meet. Empty,
// with the reason in *why, when there can be none: not running as root, useradd failed, or
// runuser does not work here.
QString throwawayUser(std::string* why);
