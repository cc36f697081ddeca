#include "Platform/Foundation/ChildProcess.h"

#include "support/TestSupport.h"

#include <optional>

#include <gtest/gtest.h>

using platform::ChildProcess;

// A program run without waiting tells how it went, with the environment values it was given.
TEST(ChildProcess, ARunTellsWhetherTheProgramStartedAndSucceeded)
{
    struct Case {
        const char *name;
        QString program;
        QStringList arguments;
        QStringList environment;
        ChildProcess::Outcome outcome;
    };
    const Case cases[] = {
        {"it ends well", QStringLiteral("true"), {}, {}, ChildProcess::Outcome::Succeeded},
        {"it ends with a failure", QStringLiteral("false"), {}, {}, ChildProcess::Outcome::Failed},
        {"no such program",
         QStringLiteral("/nonexistent/program"),
         {},
         {},
         ChildProcess::Outcome::NotStarted},
        {"the value given reaches it",
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("test \"$RAVIK_CHILD_VALUE\" = 'a=b c'")},
         {QStringLiteral("RAVIK_CHILD_VALUE=a=b c")},
         ChildProcess::Outcome::Succeeded},
        {"no value given",
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("test -z \"$RAVIK_CHILD_VALUE\"")},
         {},
         ChildProcess::Outcome::Succeeded}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ChildProcess::Outcome> told;
        ChildProcess::run(
            c.program, c.arguments, [&](ChildProcess::Outcome outcome) { told = outcome; }, c.environment);
        ASSERT_TRUE(testsupport::spinUntil([&] { return told.has_value(); }));
        EXPECT_EQ(*told, c.outcome);
    }
}

// An owned program runs until it is stopped, or until its owner goes.
TEST(ChildProcess, AnOwnedProgramRunsUntilStoppedOrItsOwnerGoes)
{
    ChildProcess sleeper;
    EXPECT_FALSE(sleeper.isRunning());
    EXPECT_TRUE(sleeper.stop(1000)) << "nothing to stop";
    ASSERT_TRUE(sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")}, 5000));
    EXPECT_TRUE(sleeper.isRunning());
    EXPECT_TRUE(sleeper.stop(3000));
    EXPECT_FALSE(sleeper.isRunning());

    EXPECT_FALSE(sleeper.start(QStringLiteral("/nonexistent/program"), {}, 5000));
    EXPECT_FALSE(sleeper.errorString().isEmpty());
    EXPECT_FALSE(sleeper.isRunning());
}

TEST(ChildProcess, ACommandLineSplitsAsAnExecLineWritesIt)
{
    struct Case {
        QString line;
        QStringList words;
    };
    for (const Case &c :
         {Case{QStringLiteral("gimp-2.10 %U"), {QStringLiteral("gimp-2.10"), QStringLiteral("%U")}},
          Case{QStringLiteral("\"/opt/My Editor/edit\" --new %f"),
               {QStringLiteral("/opt/My Editor/edit"), QStringLiteral("--new"), QStringLiteral("%f")}},
          Case{QString(), {}}})
        EXPECT_EQ(platform::splitCommandLine(c.line), c.words) << c.line.toStdString();
}
