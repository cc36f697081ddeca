// Test programs run with a QApplication on the main thread, as the program itself does, so code that
// posts to the main thread or paints with Qt behaves as it does in the application.
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char **argv)
{
    // Listing the tests needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || qstrcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<testsupport::XvfbServer> xvfb;
    if (testsupport::qtOnXvfbRequested() && !listing) {
        xvfb = testsupport::XvfbServer::start();
        if (!xvfb) {
            std::fprintf(stderr, "cannot start Xvfb for the tests\n");
            return 1;
        }
        qputenv("DISPLAY", xvfb->displayName().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        testsupport::setQtXvfb(xvfb.get());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("RAVIK_RESOURCES_DIR"))
        qputenv("RAVIK_RESOURCES_DIR", RAVIK_DEFAULT_RESOURCES_DIR);
    if (qEnvironmentVariableIsEmpty("RAVIK_FIXTURES_DIR"))
        qputenv("RAVIK_FIXTURES_DIR", RAVIK_DEFAULT_FIXTURES_DIR);
    // Settings written by tests go to a folder of their own, never into the user's configuration.
    QTemporaryDir defaultsFolder;
    if (qEnvironmentVariableIsEmpty("RAVIK_DEFAULTS_DIR"))
        qputenv("RAVIK_DEFAULTS_DIR", defaultsFolder.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("RavikTests"));
    QCoreApplication::setApplicationName(QStringLiteral("RavikTests"));
    if (const std::optional<int> childResult = testsupport::runChildProcessIfAsked(app.arguments()))
        return *childResult;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    testsupport::setQtXvfb(nullptr);
    return result;
}
