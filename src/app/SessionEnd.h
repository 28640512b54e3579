#pragma once

#include <functional>

// When SIGTERM or SIGHUP arrives (a logout, a shutdown, kill), beforeEnd runs on the
// window's thread, and then the process ends by that signal as it did without this.
void OnTerminationSignals(std::function<void()> beforeEnd);
