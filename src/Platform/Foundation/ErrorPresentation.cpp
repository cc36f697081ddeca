#include "Platform/Foundation/ErrorPresentation.h"

#include "Platform/Foundation/FoundationLogging.h"
#include "Platform/Foundation/MainThread.h"

#include <QMutex>

namespace platform {

namespace {

QMutex &presenterLock()
{
    static QMutex lock;
    return lock;
}

ErrorPresenter &installedPresenter()
{
    static ErrorPresenter presenter;
    return presenter;
}

} // namespace

void presentError(const QString &title, const QString &message, QObject *owner)
{
    qCWarning(lcFoundation).noquote() << "Error shown:" << title << "-" << message;
    ErrorReport report{title, message, owner};
    // The presenter is looked up where the report is shown: one installed meanwhile still shows it.
    onMainThread([report = std::move(report)] {
        ErrorPresenter presenter;
        {
            QMutexLocker locker(&presenterLock());
            presenter = installedPresenter();
        }
        if (presenter)
            presenter(report);
    });
}

void setErrorPresenter(ErrorPresenter presenter)
{
    QMutexLocker locker(&presenterLock());
    installedPresenter() = std::move(presenter);
}

} // namespace platform
