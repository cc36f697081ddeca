#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Finds the DNS-SD services of a type on the local network (Avahi) and resolves one to an address and
// port. Answers come later, on the thread that created the browser.
class ServiceBrowser : public QObject {
    Q_OBJECT

public:
    enum class Failure { BadArgument, AlreadySearching, Cancelled, TimedOut, Unknown };

    using Factory = std::function<std::unique_ptr<ServiceBrowser>()>;
    static std::unique_ptr<ServiceBrowser> create();
    static void setFactory(Factory factory);

    virtual void browse(const QString &type, const QString &domain) = 0;
    virtual void resolve(const QString &name, const QString &type, const QString &domain, int timeOutMs) = 0;
    virtual void stop() = 0;

signals:
    void started();
    void found(const QString &name);
    void removed(const QString &name);
    void resolved(const QString &name, const QHostAddress &address, quint16 port);
    void failed(platform::ServiceBrowser::Failure failure);
};

} // namespace platform
