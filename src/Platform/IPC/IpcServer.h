#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/IPC/IpcFrame.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QLocalServer;

namespace platform {

class IpcConnection;
class IpcExportedObject;

// A name registered in this user's runtime folder, vending one exported object: every connection made to
// the name serves it. Peers of another user are refused before they are served anything. The name is
// given up (its socket removed) when the server is released.
class IpcServer : public QObject {
    Q_OBJECT

public:
    // Null when the name is invalid or another live process holds it; a socket left by a process that
    // died is taken over.
    static std::shared_ptr<IpcServer>
    registerName(const QString &name, std::shared_ptr<const IpcExportedObject> root, Error *error = nullptr);
    ~IpcServer() override;

    const QString &name() const { return mName; }
    const QString &socketPath() const { return mSocketPath; }

    // Settings for the connections accepted from now on.
    void setReplyTimeout(int milliseconds) { mReplyTimeoutMs = milliseconds; }
    void setMaximumFrameSize(qint64 bytes) { mMaximumFrameSize = bytes; }

    // Stops accepting, closes every accepted connection and removes the socket.
    void invalidate();

    const std::vector<std::shared_ptr<IpcConnection>> &connections() const { return mConnections; }

signals:
    void connectionAccepted(const std::shared_ptr<platform::IpcConnection> &connection);

private:
    IpcServer() = default;
    void accept(int descriptor);

    QString mName;
    QString mSocketPath;
    QLocalServer *mServer = nullptr;
    std::shared_ptr<const IpcExportedObject> mRoot;
    std::vector<std::shared_ptr<IpcConnection>> mConnections;
    int mReplyTimeoutMs = 30000;
    qint64 mMaximumFrameSize = ipcframe::kDefaultMaximumSize;
};

} // namespace platform
