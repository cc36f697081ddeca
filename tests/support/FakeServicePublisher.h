#pragma once

#include "Platform/Network/ServiceBrowser.h"
#include "Platform/Network/ServicePublisher.h"

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

// Stands in for the Avahi daemon where none runs: publishing succeeds under the name asked for (or fails
// as told), answered later on the event loop as the daemon would be. Installed for the whole test program.
class FakeServicePublisher : public platform::ServicePublisher {
public:
    struct Record {
        QString name, type, domain;
        quint16 port = 0;
        bool published = false;
    };
    static Record &last()
    {
        static Record record;
        return record;
    }
    // Publishing fails with this, when set.
    static std::optional<Failure> &failure()
    {
        static std::optional<Failure> failure;
        return failure;
    }
    static void install()
    {
        platform::ServicePublisher::setFactory([] { return std::make_unique<FakeServicePublisher>(); });
    }

    void publish(const QString &name, const QString &type, const QString &domain, quint16 port) override
    {
        last() = {name, type, domain, port, false};
        QMetaObject::invokeMethod(
            this,
            [this, name] {
                if (const auto fail = failure()) {
                    emit failed(*fail, QStringLiteral("refused by the test"));
                    return;
                }
                last().published = true;
                emit published(name);
            },
            Qt::QueuedConnection);
    }
    void stop() override { last().published = false; }
};

// Finds what the stand-in publisher published, at the loopback address.
class FakeServiceBrowser : public platform::ServiceBrowser {
public:
    static void install()
    {
        platform::ServiceBrowser::setFactory([] { return std::make_unique<FakeServiceBrowser>(); });
    }
    void browse(const QString &type, const QString &) override
    {
        QMetaObject::invokeMethod(
            this,
            [this, type] {
                emit started();
                const FakeServicePublisher::Record &record = FakeServicePublisher::last();
                if (record.published && record.type == type)
                    emit found(record.name);
            },
            Qt::QueuedConnection);
    }
    void resolve(const QString &name, const QString &, const QString &, int) override
    {
        QMetaObject::invokeMethod(
            this,
            [this, name] {
                const FakeServicePublisher::Record &record = FakeServicePublisher::last();
                if (record.published && record.name == name)
                    emit resolved(name, QHostAddress(QHostAddress::LocalHost), record.port);
                else
                    emit failed(Failure::TimedOut);
            },
            Qt::QueuedConnection);
    }
    void stop() override {}
};
