/*
 * Reads window titles through Xlib and searches the window tree for a title. The search compares
 * what WindowTitle returns for each viewable window it reaches, and goes down into that window
 * when the title differs.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

QString WindowTitle(Display* display, Window window)
{
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length counts 32-bit units, so up to 4096 bytes of title are read. A property of another
    // type does not count as named and leads to WM_NAME, while an empty UTF-8 title is returned as
    // it is.
    const bool named = XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type,
                                          &format, &count, &after, &data) == Success &&
                       data && type == utf8;
    if (named)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
    if (data)
        XFree(data);
    if (named)
        return title;
    XTextProperty prop;
    if (!XGetWMName(display, window, &prop) || !prop.value)
        return {};
    title =
        QString::fromUtf8(reinterpret_cast<const char*>(prop.value), static_cast<int>(prop.nitems));
    XFree(prop.value);
    return title;
}

// Searches depth first and stops at the first match; parent itself is not compared.
Window FindViewableWindow(Display* display, Window parent, const QString& title)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A window is viewable only when all its ancestors are mapped, so skipping one that is not
        // loses no match below it.
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        found = WindowTitle(display, children[i]) == title
                    ? children[i]
                    : FindViewableWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}
