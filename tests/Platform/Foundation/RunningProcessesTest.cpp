/*
 * Runs small system programs and compares the text handed back, then looks for the test process
 * itself in the list of this session's processes. The programs are named by their paths under
 * /bin, so a Unix-like system is needed.
 */
#include "Platform/Foundation/RunningProcesses.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

// A program's output, or nothing when it cannot start, fails or takes too long.
TEST(RunningProcesses, ProgramOutputIsWhatItPrintedWhenItSucceeded)
{
    struct Case {
        const char *program;
        QStringList arguments;
        int timeout;
        QString output;
    };
    // The blanks around echo's argument must be gone from the result. sleep wants 30 seconds but
    // gets 50 milliseconds, so it ends in the timeout.
    const Case cases[] = {
        {"/bin/echo", {QStringLiteral("  1.2.3 ")}, 5000, QStringLiteral("1.2.3")},
        {"/bin/false", {}, 5000, QString()},
        {"/no/such/program", {}, 5000, QString()},
        {"/bin/sleep", {QStringLiteral("30")}, 50, QString()},
    };
    for (const Case &c : cases) {
        const QString output =
            platform::programOutput(QString::fromLatin1(c.program), c.arguments, c.timeout);
        EXPECT_EQ(output, c.output) << c.program;
        // A null QString equals an empty one, so only this check tells a failure from a program
        // that printed nothing.
        EXPECT_EQ(output.isNull(), c.output.isNull()) << c.program;
    }
}

// This very process is one of this session's.
TEST(RunningProcesses, ThisProcessIsOfThisSession)
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    bool found = false;
    for (const platform::RunningProcess &process : platform::runningProcessesOfThisSession(name))
        found = found || process.processId == QCoreApplication::applicationPid();
    EXPECT_TRUE(found);
}
