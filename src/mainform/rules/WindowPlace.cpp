#include "mainform/rules/WindowPlace.h"

#include <algorithm>

namespace {

// One axis: the start of a span of `length` inside [areaStart, areaStart + areaLength).
int fitSpan(int start, int length, int areaStart, int areaLength)
{
    if (start + length > areaStart + areaLength)
        start = areaStart + areaLength - length;
    return std::max(start, areaStart);
}

} // namespace

QRect FitIntoArea(const QRect& wanted, const QRect& area)
{
    if (!area.isValid())
        return wanted;
    const QSize size = wanted.size().boundedTo(area.size());
    return {fitSpan(wanted.left(), size.width(), area.left(), area.width()),
            fitSpan(wanted.top(), size.height(), area.top(), area.height()), size.width(),
            size.height()};
}
