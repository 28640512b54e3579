#include "Fonts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Qt's offscreen screen is 800 x 800, smaller than the window; the tests run on a
    // desktop-sized one, as users do. A platform given with options is left as it is.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUELT_OFFSCREEN_SCREEN);
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
