#pragma once

#include "Platform/Network/ServicePublisher.h"

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace platform {

// The publisher over the Avahi daemon. Avahi runs its own event thread; its answers are handed to this
// object's thread, and every call into Avahi holds the thread's lock.
class AvahiServicePublisher : public ServicePublisher {
    Q_OBJECT

public:
    AvahiServicePublisher();
    ~AvahiServicePublisher() override;

    void publish(const QString &name, const QString &type, const QString &domain, quint16 port) override;
    void stop() override;

private:
    static void clientChanged(AvahiClient *client, int state, void *self);
    static void groupChanged(AvahiEntryGroup *group, int state, void *self);
    // On the Avahi thread, with its lock held.
    void addService(AvahiClient *client);
    void settleCollision(AvahiClient *client);
    void report(std::function<void()> answer);
    void tearDown();

    AvahiThreadedPoll *mPoll = nullptr;
    AvahiClient *mClient = nullptr;
    AvahiEntryGroup *mGroup = nullptr;
    QByteArray mName;
    QByteArray mType;
    QByteArray mDomain;
    quint16 mPort = 0;
};

} // namespace platform
