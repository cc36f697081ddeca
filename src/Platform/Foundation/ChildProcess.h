#pragma once

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// A program this one starts and owns, its output going to this program's terminal; it is ended when its
// owner goes, or with the application. Main thread only.
class ChildProcess {
public:
    enum class Outcome { NotStarted, Failed, Succeeded };

    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // A variable of the environment it starts with, beside this program's own.
    void setEnvironmentValue(const QString &name, const QString &value);
    // Starts the program and waits until it runs; false (the reason in errorString) when it does not.
    bool start(const QString &program, const QStringList &arguments, int timeoutMilliseconds);
    bool isRunning() const;
    // Asks it to end (SIGTERM) and, when it is still there after the grace time, kills it; true when it is
    // gone.
    bool stop(int graceMilliseconds);
    QString errorString() const;

    // Starts the program without waiting and tells ended how it went: it could not start, it ended with
    // a failure (a code other than 0 or a signal), or it succeeded.
    static void run(const QString &program, const QStringList &arguments,
                    const std::function<void(Outcome outcome)> &ended,
                    const QStringList &environmentValues = {});

private:
    QPointer<QProcess> mProcess;
    QStringList mEnvironmentValues;
};

// The words of a command line as a desktop entry's Exec line writes them (quotes and escapes undone).
QStringList splitCommandLine(const QString &command);

} // namespace platform
