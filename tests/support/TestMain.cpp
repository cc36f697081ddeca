// Test programs run with a QApplication on the main thread, as the program itself does, so code that
// posts to the main thread or paints with Qt behaves as it does in the application.
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A test that crashes in a full run (an abort, a bad access) is often one that never fails alone; its
// report then holds every thread's stack, read by gdb from the dying process, when gdb is there. All that
// the handler needs is made beforehand: it may run with the allocator's lock held.
char gDebugger[4096];
char gProcessId[24];
char *gDebuggerArguments[9];

void reportCrash(int signalNumber)
{
    static const char banner[] = "\n*** the test program crashed; the stacks of its threads follow\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, banner, sizeof banner - 1);
    if (gDebugger[0]) {
        // A debugger that hangs ends the report, not the test run.
        ::alarm(120);
        // _Fork takes no locks (fork takes the allocator's) and runs no fork handlers.
        const pid_t child = ::_Fork();
        if (child == 0) {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            ::execve(gDebugger, gDebuggerArguments, environ);
            ::_exit(127);
        }
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void reportCrashesWithStacks()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own reports say more; their handlers stay.
    return;
#endif
    const QString debugger = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    const QByteArray path = QFile::encodeName(debugger);
    if (!path.isEmpty() && size_t(path.size()) < sizeof gDebugger)
        std::memcpy(gDebugger, path.constData(), size_t(path.size()) + 1);
    std::snprintf(gProcessId, sizeof gProcessId, "%d", int(::getpid()));
    static char name[] = "gdb", batch[] = "-batch", noInit[] = "-nx", attach[] = "-p", command[] = "-ex",
                backtraces[] = "thread apply all bt";
    char *arguments[] = {name, batch, noInit, attach, gProcessId, command, backtraces, nullptr};
    std::copy(std::begin(arguments), std::end(arguments), gDebuggerArguments);
    // Lets the debugger attach where the kernel only lets parents trace.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    for (const int signalNumber : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::signal(signalNumber, reportCrash);
}

// The programs a test may start through the code under test (the application starts its helper): once their
// starter is gone they become children of this process (a subreaper), and they end with the test that
// started them instead of outliving the run and holding ctest's output open.
bool isOurProgram(const QByteArray &name)
{
    // The kernel keeps the first 15 bytes of a program's name.
    for (const char *program : {"Ravik", "RavikHelper", "ClipTrimmer", "QuickLookPreview"}) {
        if (name == QByteArray(program).left(15))
            return true;
    }
    return false;
}

void endOrphanedPrograms()
{
    const QByteArray self = QByteArray::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the last ")" ends it.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest.at(1) != self || !isOurProgram(line.mid(open + 1, close - open - 1)))
            continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

class OrphanedProgramReaper : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { endOrphanedPrograms(); }
};

} // namespace

int main(int argc, char **argv)
{
    reportCrashesWithStacks();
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
    // Made only where none is given: a child program a test starts (and may kill) uses its parent's.
    std::optional<QTemporaryDir> defaultsFolder;
    if (qEnvironmentVariableIsEmpty("RAVIK_DEFAULTS_DIR")) {
        defaultsFolder.emplace();
        qputenv("RAVIK_DEFAULTS_DIR", defaultsFolder->path().toUtf8());
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("RavikTests"));
    QCoreApplication::setApplicationName(QStringLiteral("RavikTests"));
    if (const std::optional<int> childResult = testsupport::runChildProcessIfAsked(app.arguments()))
        return *childResult;
    ::testing::InitGoogleTest(&argc, argv);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OrphanedProgramReaper);
    const int result = RUN_ALL_TESTS();
    endOrphanedPrograms();
    testsupport::setQtXvfb(nullptr);
    return result;
}
