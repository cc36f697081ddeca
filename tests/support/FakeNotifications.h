#pragma once

#include <QObject>
#include <QStringList>

#include <mutex>

namespace testsupport {

// Stands in for the desktop's notification service; serve it with BusService on a private session bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString application;
        QString title;
        QString text;
        int actions = 0;
    };
    // What the service was asked to show so far (read from any thread).
    QList<Notice> notices() const;

public slots:
    uint Notify(const QString &application, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);

private:
    mutable std::mutex mLock;
    QList<Notice> mNotices;
};

} // namespace testsupport
