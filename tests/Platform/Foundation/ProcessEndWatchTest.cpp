#include "Platform/Foundation/ProcessEndWatch.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

// A process that runs is watched until it ends, however it ends; one that does not run is told of at once,
// from the event loop.
TEST(ProcessEndWatch, TellsOnceTheProcessHasEndedAndAtOnceWhenItDoesNotRun)
{
    const struct {
        const char *name;
        bool running;
        bool killed;
    } cases[] = {{"a program that ends by itself", true, false},
                 {"a program that is killed", true, true},
                 {"no process", false, false}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        QProcess child;
        qint64 processId = 0;
        if (each.running) {
            child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
            ASSERT_TRUE(child.waitForStarted(5000));
            processId = child.processId();
        }
        int told = 0;
        const auto watch = platform::ProcessEndWatch::watch(processId, [&told] { ++told; });
        if (each.running) {
            // Whatever waits in the event loop now is handled first: the process still runs.
            bool turned = false;
            QTimer::singleShot(0, [&turned] { turned = true; });
            ASSERT_TRUE(testsupport::spinUntil([&] { return turned; }, 5000));
            EXPECT_EQ(told, 0);
            if (each.killed)
                child.kill();
            else
                child.write("end\n");
        }
        ASSERT_TRUE(testsupport::spinUntil([&] { return told > 0; }, 10000));
        child.waitForFinished(5000);
        // Once only.
        bool turned = false;
        QTimer::singleShot(0, [&turned] { turned = true; });
        ASSERT_TRUE(testsupport::spinUntil([&] { return turned; }, 5000));
        EXPECT_EQ(told, 1);
    }
}
