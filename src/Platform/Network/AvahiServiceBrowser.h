#pragma once

#include "Platform/Network/ServiceBrowser.h"

#include <QByteArray>
#include <QHash>

class QTimer;

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiThreadedPoll;

namespace platform {

// The browser over the Avahi daemon; its answers are handed from Avahi's thread to this object's.
class AvahiServiceBrowser : public ServiceBrowser {
    Q_OBJECT

public:
    AvahiServiceBrowser();
    ~AvahiServiceBrowser() override;

    void browse(const QString &type, const QString &domain) override;
    void resolve(const QString &name, const QString &type, const QString &domain, int timeOutMs) override;
    void stop() override;

private:
    bool connectClient();
    void report(std::function<void()> answer);

    AvahiThreadedPoll *mPoll = nullptr;
    AvahiClient *mClient = nullptr;
    ::AvahiServiceBrowser *mBrowser = nullptr;
    // Resolutions under way, each with its time limit.
    QHash<quint64, QTimer *> mResolutions;
    quint64 mNextResolution = 0;
};

} // namespace platform
