/*
 * Turns the end of a process into one callback from the event loop. watch() picks one of three
 * sources: a notifier on the kernel's process descriptor, a repeating timer that looks, or a zero
 * timer when the process is gone or none is named. All of them lead to tell(), which silences the
 * first two and then calls the callback. The watch is the parent or context of each source, so
 * dropping it stops them.
 */
#include "Platform/Foundation/ProcessEndWatch.h"

#include "Platform/Foundation/FoundationLogging.h"
#include "Platform/Foundation/RunningProcesses.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// How often a process is looked at where the kernel cannot tell of its end.
constexpr int kLookIntervalMs = 200;

} // namespace

ProcessEndWatch::ProcessEndWatch(std::function<void()> ended) : mEnded(std::move(ended))
{
}

ProcessEndWatch::~ProcessEndWatch()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

std::unique_ptr<ProcessEndWatch> ProcessEndWatch::watch(qint64 processId, std::function<void()> ended)
{
    std::unique_ptr<ProcessEndWatch> watch(new ProcessEndWatch(std::move(ended)));
    ProcessEndWatch *raw = watch.get();
    // The kernel's descriptor of the process reads as ready once the process has ended.
    const int descriptor = processId > 0 ? int(::syscall(SYS_pidfd_open, pid_t(processId), 0)) : -1;
    if (descriptor >= 0) {
        raw->mDescriptor = descriptor;
        raw->mNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, raw);
        QObject::connect(raw->mNotifier, &QSocketNotifier::activated, raw, [raw] { raw->tell(); });
    } else if (processId > 0 && errno != ESRCH && processIsRunning(processId)) {
        qCInfo(lcFoundation) << "the kernel cannot tell of process" << processId
                             << "ending; it is looked at instead";
        auto *look = new QTimer(raw);
        QObject::connect(look, &QTimer::timeout, raw, [raw, processId] {
            if (!processIsRunning(processId))
                raw->tell();
        });
        look->start(kLookIntervalMs);
    } else {
        // Told through the loop rather than directly, so the caller holds the returned watch
        // before the callback runs.
        QTimer::singleShot(0, raw, [raw] { raw->tell(); });
    }
    return watch;
}

void ProcessEndWatch::tell()
{
    // The descriptor stays readable after the end, so an enabled notifier would fire again on each
    // turn.
    if (mNotifier)
        mNotifier->setEnabled(false);
    for (QTimer *look : findChildren<QTimer *>())
        look->stop();
    // Once.
    if (const std::function<void()> ended = std::exchange(mEnded, nullptr))
        ended();
}

} // namespace platform
