#pragma once

#include <QImage>
#include <QWidget>

#include <utility>
#include <vector>

// The lines of text a widget draws, read from its pixels: the first and last row of each
// run of rows that hold ink (a pixel darker than mid grey).
inline std::vector<std::pair<int, int>> InkLines(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    std::vector<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 160;
        if (ink && !inLine)
            lines.push_back({y, y});
        if (ink)
            lines.back().second = y;
        inLine = ink;
    }
    return lines;
}
