#include "Platform/System/DesktopHandlers.h"

#include "Platform/System/SystemLogging.h"

#include <QProcess>

namespace platform {

bool DesktopHandlers::hasHandlerForScheme(const QString &scheme)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForStarted(5000) || !query.waitForFinished(5000) ||
        query.exitStatus() != QProcess::NormalExit) {
        qCInfo(lcPlatformSystem) << "the desktop's handler for" << scheme << "cannot be asked";
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace platform
