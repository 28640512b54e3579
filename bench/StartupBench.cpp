// Start-up time and resident memory of a program's first window, measured from outside:
// the clock runs from fork until the X server reports the first drawing into the titled
// window (DAMAGE), that is until the user sees its content; the time until the window was
// mapped (still empty) is given too.
//
//   startup-bench PROGRAM TITLE FLOOR FLOOR_TITLE [RUNS [LABEL]]
//
// Runs are alternated between the program and the floor; prints medians and ratios as
// RESULT lines (see BenchSupport.h), LABEL added to their names. The resident set is read
// 300 ms after the first frame.
#include "../tests/e2e/XServer.h"
#include "BenchSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample
{
    double seconds = -1;
    double painted = -1;
    long rssKiB = -1;
};

int damageEvent = 0;

std::string windowName(Display* display, Window window)
{
    XTextProperty prop;
    if (!XGetWMName(display, window, &prop) || !prop.value)
        return {};
    std::string name(reinterpret_cast<const char*>(prop.value), prop.nitems);
    XFree(prop.value);
    return name;
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

Sample runOnce(Display* display, const std::string& displayName, const char* program,
               const std::string& title)
{
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True); // drop events of earlier runs

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", displayName.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    Sample sample;
    const auto deadline = start + std::chrono::seconds(30);
    Window mapped = 0;
    std::vector<Damage> damages;
    const auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (sample.painted < 0 && std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // Every new top-level window reports what is drawn into it.
            if (event.type == CreateNotify)
                damages.push_back(
                    XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles));
            if (event.type == MapNotify && !mapped &&
                windowName(display, event.xmap.window) == title) {
                sample.seconds = since();
                mapped = event.xmap.window;
            }
            if (event.type == damageEvent + XDamageNotify && mapped &&
                reinterpret_cast<XDamageNotifyEvent&>(event).drawable == mapped) {
                sample.painted = since();
                break;
            }
        }
        if (sample.painted < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (Damage damage : damages)
        XDamageDestroy(display, damage);
    // Let the first paint finish before reading the resident set.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sample.rssKiB = residentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return sample;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PROGRAM TITLE FLOOR FLOOR_TITLE [RUNS [LABEL]]\n", argv[0]);
        return 64;
    }
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 11;
    const std::string label = argc > 6 ? std::string(" ") + argv[6] : std::string();
    XServer server;
    if (!server.running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const std::string displayName = server.display().toStdString();
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 1;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    // A window gone before its damage object is freed is no failure of the run.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    std::vector<double> tProgram, tFloor, pProgram, pFloor;
    std::vector<long> mProgram, mFloor;
    runOnce(display, displayName, argv[3], argv[4]); // warm the file cache for both
    runOnce(display, displayName, argv[1], argv[2]);
    for (int i = 0; i < runs; ++i) {
        const Sample p = runOnce(display, displayName, argv[1], argv[2]);
        const Sample f = runOnce(display, displayName, argv[3], argv[4]);
        if (p.painted < 0 || f.painted < 0) {
            std::fprintf(stderr, "a window did not appear\n");
            return 1;
        }
        tProgram.push_back(p.seconds);
        tFloor.push_back(f.seconds);
        pProgram.push_back(p.painted);
        pFloor.push_back(f.painted);
        mProgram.push_back(p.rssKiB);
        mFloor.push_back(f.rssKiB);
    }
    XCloseDisplay(display);
    const double tp = bench::median(tProgram), tf = bench::median(tFloor);
    const long mp = bench::median(mProgram), mf = bench::median(mFloor);
    const double pp = bench::median(pProgram), pf = bench::median(pFloor);
    bench::printResult("startup: fork to first frame drawn" + label, bench::formatSeconds(pp),
                       bench::formatSeconds(pf), pp / pf);
    bench::printResult("startup: fork to window mapped" + label, bench::formatSeconds(tp),
                       bench::formatSeconds(tf), tp / tf);
    const auto mib = [](long kib) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024.0);
        return std::string(text);
    };
    bench::printResult("memory: resident set after start-up" + label, mib(mp), mib(mf),
                       double(mp) / double(mf));
    return 0;
}
