#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Publishes one DNS-SD service on the local network (Avahi). The answer comes later, on the thread that
// created the publisher: published() with the name actually used (the daemon's rules may have changed it
// to settle a conflict), or failed() with the reason. Publishing is best effort: without a running
// daemon it fails.
class ServicePublisher : public QObject {
    Q_OBJECT

public:
    enum class Failure { BadArgument, Collision, Cancelled, Unknown };

    using Factory = std::function<std::unique_ptr<ServicePublisher>()>;
    // The daemon's publisher, or what the installed factory makes (tests put a stand-in there where no
    // daemon runs).
    static std::unique_ptr<ServicePublisher> create();
    static void setFactory(Factory factory);

    virtual void publish(const QString &name, const QString &type, const QString &domain, quint16 port) = 0;
    virtual void stop() = 0;

signals:
    void published(const QString &name);
    void failed(platform::ServicePublisher::Failure failure, const QString &detail);
    void stopped();
};

} // namespace platform
