/*
 * Declares the searching side of the link and the delegate it reports to. The owner sets the
 * delegate, the device store and the automatic mode, then calls startBrowsing(); results come back
 * through the delegate and the list of nearby devices. Invitations go out through a session that
 * the browser uses but does not own.
 */
#pragma once

#include "DeviceLink/BFDevice.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/ServiceBrowser.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class BFDeviceSession;
class BFDeviceStore;

inline const QString kDeviceBrowserErrorDomain = QStringLiteral("BFDeviceBrowserErrorDomain");
// In seconds.
constexpr double kDefaultInviteTimeOut = 60.0;

// Receives the browser's reports. Each method has an empty body, so an implementer overrides just
// those it needs.
class BFDeviceBrowserDelegate {
public:
    virtual ~BFDeviceBrowserDelegate() = default;
    virtual void didStartBrowsing() {}
    virtual void discoveryDidFailWithError(const platform::Error &) {}
    virtual void didDiscoverDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didLoseDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didInviteOnDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didAutoInviteOnDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didAutoInviteOnRequestedDevice() {}
    virtual void didCompleteBrowsing() {}
    virtual void didCancelInviteForDevice(const std::shared_ptr<BFRemoteDevice> &) {}
};

// The phone's half of the link: finds the computers advertised nearby, keeps their list and invites one
// through its session, by request or (when asked to) automatically once a remembered one is seen.
class BFDeviceBrowser : public QObject {
    Q_OBJECT

public:
    // inviteDevice() may also give 0, which has no name here: there was no device or no session.
    enum InviteResult : unsigned { kInvited = 1, kIncompatible = 2 };

    BFDeviceBrowser(std::shared_ptr<BFDevice> device, QString serviceType, BFDeviceSession *deviceSession);
    ~BFDeviceBrowser() override;

    void startBrowsing();
    void stopBrowsing();
    // A reference to the live list, which changes as services come and go; copy it to keep it
    // across events.
    const QList<std::shared_ptr<BFRemoteDevice>> &nearbyDevices() const { return mNearbyDeviceList; }
    bool hasNearbyDevices() const { return !mNearbyDeviceList.isEmpty(); }
    qsizetype indexForDevice(const BFDevice &device) const;
    unsigned inviteDevice(const std::shared_ptr<BFRemoteDevice> &device, double timeOut);
    void cancelInvite();
    // Notes the peer id and starts nothing: the device is invited when the browse timer next
    // fires. An empty id brings back the choice among stored devices.
    void autoInviteDevice(const QString &peerId) { mAutoInviteDevice = peerId; }

    bool shouldAutoInvite() const { return mShouldAutoInvite; }
    // Starts no timer by itself, so set it before startBrowsing() to have the first round invite.
    void setShouldAutoInvite(bool autoInvite) { mShouldAutoInvite = autoInvite; }
    bool isdiscoveredOnce() const { return mIsdiscoveredOnce; }
    void setDelegate(BFDeviceBrowserDelegate *delegate) { mDelegate = delegate; }
    void setDeviceStore(std::shared_ptr<BFDeviceStore> store) { mDeviceStore = std::move(store); }
    double inviteTimeOut() const { return mInviteTimeOut; }
    // Applies to the next invitation; inviteDevice() overwrites it with its own value.
    void setInviteTimeOut(double seconds) { mInviteTimeOut = seconds; }

    static platform::Error errorFor(platform::ServiceBrowser::Failure failure);
    // A version as a single-precision number widened, so that 0.7 itself falls below the bound.
    static bool isCompatibleVersion(const QString &version);

private:
    void serviceFound(const QString &name);
    void serviceResolved(const QString &name, const QHostAddress &address, quint16 port);
    void serviceRemoved(const QString &name);
    void browseTimerFired();
    void invite(const std::shared_ptr<BFRemoteDevice> &device);

    bool mShouldAutoInvite = false;
    // Set when the browse timer first fires and not cleared again.
    bool mIsdiscoveredOnce = false;
    // Not owned: it must outlive the browser or be set to null first.
    BFDeviceBrowserDelegate *mDelegate = nullptr;
    std::shared_ptr<BFDeviceStore> mDeviceStore;
    QString mSupportedVersion;
    // Becomes null by itself when the session is destroyed, hence the tests before each use.
    QPointer<BFDeviceSession> mDeviceSession;
    std::shared_ptr<BFDevice> mDevice;
    std::unique_ptr<platform::ServiceBrowser> mBrowser;
    QString mServiceType;
    QList<std::shared_ptr<BFRemoteDevice>> mNearbyDeviceList;
    QTimer mBrowseTimer;
    QString mAutoInviteDevice;
    // Names found but not yet resolved. One that does not resolve stays until stopBrowsing().
    QStringList mNetServices;
    double mInviteTimeOut = kDefaultInviteTimeOut;
};
