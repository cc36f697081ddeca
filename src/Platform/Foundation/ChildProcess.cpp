#include "Platform/Foundation/ChildProcess.h"

#include "Platform/Foundation/FoundationLogging.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace platform {

namespace {

void prepare(QProcess &process, const QStringList &environmentValues)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (environmentValues.isEmpty())
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environmentValues)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(environment);
}

} // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    delete mProcess;
}

void ChildProcess::setEnvironmentValue(const QString &name, const QString &value)
{
    mEnvironmentValues.append(name + u'=' + value);
}

bool ChildProcess::start(const QString &program, const QStringList &arguments, int timeoutMilliseconds)
{
    delete mProcess;
    mProcess = new QProcess(QCoreApplication::instance());
    prepare(*mProcess, mEnvironmentValues);
    mProcess->start(program, arguments);
    if (mProcess->waitForStarted(timeoutMilliseconds))
        return true;
    qCWarning(lcFoundation) << "cannot start" << program << ":" << mProcess->errorString();
    return false;
}

bool ChildProcess::isRunning() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

bool ChildProcess::stop(int graceMilliseconds)
{
    if (!isRunning())
        return true;
    mProcess->terminate();
    if (!mProcess->waitForFinished(graceMilliseconds))
        mProcess->kill();
    return mProcess->state() == QProcess::NotRunning || mProcess->waitForFinished(graceMilliseconds);
}

QString ChildProcess::errorString() const
{
    return mProcess ? mProcess->errorString() : QString();
}

void ChildProcess::run(const QString &program, const QStringList &arguments,
                       const std::function<void(Outcome outcome)> &ended,
                       const QStringList &environmentValues)
{
    auto *process = new QProcess(QCoreApplication::instance());
    prepare(*process, environmentValues);
    QObject::connect(
        process, &QProcess::finished, process, [process, ended](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (ended)
                ended(status == QProcess::NormalExit && code == 0 ? Outcome::Succeeded : Outcome::Failed);
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, program, ended](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            qCWarning(lcFoundation) << "cannot start" << program << ":" << process->errorString();
            process->deleteLater();
            if (ended)
                ended(Outcome::NotStarted);
        });
    process->start(program, arguments);
}

QStringList splitCommandLine(const QString &command)
{
    return QProcess::splitCommand(command);
}

} // namespace platform
