#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// The start of a command line that runs the program put after it in a user and mount namespace of its
// own, in which the shell command mounts has run first ($1 in it is folder, made before). What the
// program starts sees the same mounts. Empty where this machine gives no such namespace.
inline QStringList inAMountNamespace(const QString &mounts, const QString &folder)
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                            QStringLiteral("--mount"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return {QStringLiteral("unshare"),
            QStringLiteral("--user"),
            QStringLiteral("--map-root-user"),
            QStringLiteral("--mount"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mkdir -p \"$1\" && %1 && shift && exec \"$@\"").arg(mounts),
            QStringLiteral("sh"),
            folder};
}

} // namespace testsupport
