// Entry of the tests that run Qt: one application object for all of them, the offscreen platform
// unless another one is asked for, and the user's data, cache and configuration folders (the web
// engine's profile among them) in a folder of the test run's own.
#include "ui/sharedcontext.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to run as root (as on the CI machines) with its sandbox on.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, QFile::encodeName(home.path() + QDir::separator() + QString::fromLatin1(name)));
    kestrune::deferSharedContext(); // as the program does: made when the web engine starts
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
