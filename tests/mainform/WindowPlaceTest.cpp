/*
 * Checks how a wanted window rectangle is fitted into the free area of a screen. Table rows pair
 * an area with the rectangle that must come out; a null area is tried on its own.
 */
#include "mainform/rules/WindowPlace.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase
{
    const char* screen;
    QRect area;
    // At 1366x768 the bottom edge would be 237 + 685 = 922, so the top moves up to 768 - 685 = 83.
    // Size is given up last: at 1024x600 the left edge moves to 1024 - 1001 = 23, and 685 is cut
    // to 600.
    QRect placed;
};

// The opening rectangle, 1001 x 685 at 178, 237, on the screens users have.
const PlaceCase kScreens[] = {
    {"1920x1080", {0, 0, 1920, 1080}, {178, 237, 1001, 685}},
    {"exactly fits", {0, 0, 1179, 922}, {178, 237, 1001, 685}},
    {"1366x768", {0, 0, 1366, 768}, {178, 83, 1001, 685}},
    {"1366x768 with a 30-pixel bottom panel", {0, 0, 1366, 738}, {178, 53, 1001, 685}},
    {"1080p at 150 % (1280x720 logical)", {0, 0, 1280, 720}, {178, 35, 1001, 685}},
    {"1024x600 netbook", {0, 0, 1024, 600}, {23, 0, 1001, 600}},
    {"800x600", {0, 0, 800, 600}, {0, 0, 800, 600}},
    {"second screen to the right", {1920, 0, 1366, 768}, {1920, 83, 1001, 685}},
    {"a top panel lower than 237", {0, 300, 1920, 780}, {178, 300, 1001, 685}},
    {"a left panel wider than 178", {200, 0, 1720, 1080}, {200, 237, 1001, 685}},
};

TEST(FitIntoArea, KeepsThePlaceWhereItFitsAndMovesOrShrinksOnlyAsFarAsNeeded)
{
    for (const PlaceCase& c : kScreens) {
        SCOPED_TRACE(c.screen);
        const QRect placed = FitIntoArea(QRect(178, 237, 1001, 685), c.area);
        EXPECT_EQ(placed, c.placed);
        // Also guards the table: an expected rectangle that sticks out of its area fails here.
        EXPECT_TRUE(c.area.contains(placed));
    }
}

TEST(FitIntoArea, WithoutAnAreaTheWindowKeepsWhatItAsked)
{
    EXPECT_EQ(FitIntoArea(QRect(178, 237, 1001, 685), QRect()), QRect(178, 237, 1001, 685));
}

} // namespace
