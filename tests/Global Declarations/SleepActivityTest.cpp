/*
 * Checks over D-Bus that beginning a sleep-disabling activity inhibits the desktop's idle handling
 * and that ending it lifts the inhibition. A gtest environment owns one private bus for the tests.
 * The first test puts a fake inhibitor on that bus, begins two activities through RKSystem, and
 * reads the recorded cookies and reasons straight from the fake, which lives in the same process.
 * The second registers no inhibitor and expects a null activity.
 */
#include "Global Declarations/RKSystem.h"

#include "support/SessionBus.h"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A private session bus for this test program, started at the first request and stopped when the tests
// end; the program's own session bus connects to it.
class PrivateBus : public ::testing::Environment {
public:
    QString address() { return mBus.address(); }
    void TearDown() override { mBus.stop(); }

private:
    testsupport::PrivateSessionBus mBus;
};

// gtest takes ownership of the environment and deletes it, so this pointer is for access and must
// not be deleted here.
PrivateBus *const gBus = static_cast<PrivateBus *>(::testing::AddGlobalTestEnvironment(new PrivateBus));

QString privateSessionBus()
{
    return gBus->address();
}

// Stands in for the desktop's idle inhibitor.
class FakeInhibitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QSet<uint> active;
    QList<QString> reasons;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(application);
        reasons.append(reason);
        const uint cookie = mNext++;
        active.insert(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie) { active.remove(cookie); }

private:
    uint mNext = 41;
};

// Serves the fake inhibitor, as another process on the bus would.
class InhibitorService {
public:
    explicit InhibitorService(const QString &address)
        : mService(address, mInhibitor, QStringLiteral("/org/freedesktop/ScreenSaver"),
                   QStringLiteral("org.freedesktop.ScreenSaver"))
    {
    }
    bool registered() const { return mService.registered(); }
    FakeInhibitor &inhibitor() { return mInhibitor; }

private:
    // Declared before mService, which is built with it: members are destroyed in reverse order, so
    // the service goes away while the inhibitor still exists.
    FakeInhibitor mInhibitor;
    testsupport::BusService mService;
};

TEST(SleepActivity, InhibitsUntilTheActivityEnds)
{
    const QString address = privateSessionBus();
    if (address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    InhibitorService service(address);
    ASSERT_TRUE(service.registered());

    const auto first = RKSystem::beginSleepDisabledActivityWithReason(QStringLiteral("Recording screen"));
    const auto second = RKSystem::beginSleepDisabledActivityWithReason(QStringLiteral("Recording camera"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->assertionId(), second->assertionId());
    EXPECT_EQ(service.inhibitor().reasons, (QList<QString>{"Recording screen", "Recording camera"}));

    RKSystem::endSystemActivity(first);
    // Cookies start at 41, so the two activities hold 41 and 42, and ending the first must leave
    // exactly 42.
    EXPECT_EQ(service.inhibitor().active, QSet<uint>{second->assertionId()});
    RKSystem::endSystemActivity(second);
    EXPECT_TRUE(service.inhibitor().active.isEmpty());
}

TEST(SleepActivity, NoInhibitorMeansNoActivity)
{
    // Without a private bus, the address is pointed at a missing socket, which keeps the test off
    // the desktop's real session bus.
    if (privateSessionBus().isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ravik-test-bus");
    EXPECT_EQ(RKSystem::beginSleepDisabledActivityWithReason(QStringLiteral("Recording")), nullptr);
    RKSystem::endSystemActivity(nullptr); // harmless
}

} // namespace

#include "SleepActivityTest.moc"
