// Test main for the browser control on the real web engine. The engine
// needs an X display: without DISPLAY every test skips.
#include "engine/enginetest.h"

#include <QApplication>
#include <gtest/gtest.h>

bool enginetest::displayAvailable = false;

int main(int argc, char **argv)
{
    enginetest::displayAvailable = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!enginetest::displayAvailable)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
