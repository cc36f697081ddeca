/*
 * Shared helpers for tests: files and their digests, child processes, waiting on the Qt event
 * loop, and the record of the program's own X server. Child bodies are kept by name in one map; a
 * parent starts its own executable with the name in an option, and the new process looks that name
 * up in the map it filled itself. The waits for posted calls and for a widget to settle both go
 * through spinUntil and its default time limit.
 */
#include "support/TestSupport.h"

#include "support/XvfbServer.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace testsupport {

namespace {

const QString kChildOption = QStringLiteral("--ravik-child=");

// The map is built on first use, because registrations may come from static initializers in other
// source files, whose order is not fixed.
std::map<QString, std::function<int()>> &children()
{
    static std::map<QString, std::function<int()>> registered;
    return registered;
}

} // namespace

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool writeFileContents(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

QMap<QString, QByteArray> fileDigests(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened still gets an entry, so its removal would show; the 10-byte
        // marker cannot equal a 20-byte SHA-1 digest.
        files.insert(path, file.open(QIODevice::ReadOnly)
                               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                               : QByteArray("unreadable"));
    }
    return files;
}

bool registerChildProcess(const QString &name, std::function<int()> body)
{
    // A name already taken keeps its first body, and the answer is then false.
    return children().emplace(name, std::move(body)).second;
}

QStringList childProcessArguments(const QString &name)
{
    return {kChildOption + name};
}

ChildOutcome runChildProcessOnDisplay(const QString &name, const QString &displayName, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), childProcessArguments(name));
    // Also false when the child could not be started. The second wait lets the killed process end
    // before what it printed so far is read.
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return {-1, child.readAll()};
    }
    // The exit code means nothing after a crash, so a crash gives -1 as a timeout does.
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, child.readAll()};
}

void runChildProcessOnScreen(const QString &name, int timeoutMs)
{
    auto server = XvfbServer::start();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->startWindowManager());
    const ChildOutcome outcome = runChildProcessOnDisplay(name, server->displayName(), timeoutMs);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}

std::optional<int> runChildProcessIfAsked(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (!argument.startsWith(kChildOption))
            continue;
        // "--ravik-child=writer" loses its first 14 characters and looks up "writer"; the first
        // argument with the option decides.
        const auto found = children().find(argument.mid(kChildOption.size()));
        if (found == children().end()) {
            std::fprintf(stderr, "No child process named %s\n", qPrintable(argument));
            return 2;
        }
        return found->second();
    }
    return std::nullopt;
}

QString fixturePath(const QString &relative)
{
    const QString root = qEnvironmentVariable("RAVIK_FIXTURES_DIR");
    return QDir(root).filePath(relative);
}

bool spinUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The predicate is tried before the clock, so one that already holds succeeds without
    // processing events, even with a limit of 0.
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool runPostedEvents()
{
    // Posted calls run in the order posted: this one comes after every one posted before it.
    const auto reached = std::make_shared<bool>(false);
    // The flag is shared with the queued call, not captured by reference: after a timeout the call
    // may still run once this function has returned.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return spinUntil([&] { return *reached; });
}

namespace {
bool &qtOnXvfbFlag()
{
    static bool requested = false;
    return requested;
}
XvfbServer *&qtXvfbServer()
{
    static XvfbServer *server = nullptr;
    return server;
}
} // namespace

bool requestQtOnXvfb()
{
    qtOnXvfbFlag() = true;
    return true;
}

bool qtOnXvfbRequested()
{
    return qtOnXvfbFlag();
}

XvfbServer *qtXvfb()
{
    return qtXvfbServer();
}

void setQtXvfb(XvfbServer *server)
{
    qtXvfbServer() = server;
}

int childFailure(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    // Output to a pipe is buffered, so without the flush the message could be lost if the child
    // crashed or were killed afterwards.
    std::fflush(stdout);
    return 1;
}

} // namespace testsupport

namespace testsupport {

std::optional<QPoint> settledPointOf(QWidget *widget, const std::function<QPoint(const QWidget &)> &where)
{
    if (!widget)
        return std::nullopt;
    QPoint at(-1, -1);
    const bool settled = spinUntil([&] {
        // Found twice at the same place, with the pending layouts done in between.
        const QPoint point = widget->mapToGlobal(where(*widget));
        // If a layout moves the point from (40, 10) to (40, 60), the pass that sees the move only
        // stores the new place; the next one can accept it. A window covering the point keeps the
        // wait going.
        const bool same = point == at;
        at = point;
        QWidget *under = QApplication::widgetAt(at);
        return same && under && (under == widget || widget->isAncestorOf(under));
    });
    return settled ? std::optional<QPoint>(at) : std::nullopt;
}

} // namespace testsupport
