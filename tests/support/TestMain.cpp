// Test programs run with a QApplication on the main thread, as the program itself does, so code that
// posts to the main thread or paints with Qt behaves as it does in the application.
#include "support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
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
    return RUN_ALL_TESTS();
}
