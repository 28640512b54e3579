#pragma once

#include <QString>

// Xlib last: its macros clash with Qt's headers, so include this one after them.
#include <X11/Xlib.h>

// The title as the window manager shows it: _NET_WM_NAME in UTF-8 (WM_NAME holds a Chinese
// title in another encoding), else WM_NAME.
QString WindowTitle(Display* display, Window window);

// A mapped window of that title anywhere below parent (a window manager puts the program's
// window into a frame of its own), or 0.
Window FindViewableWindow(Display* display, Window parent, const QString& title);
