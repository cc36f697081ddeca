/*
 * Turns what the platform's service browser reports into a list of nearby devices and invites one
 * of them through the session. A found name is resolved, its text is split into version, supported
 * version and peer id, and the result enters the list. Each resolve during automatic inviting
 * restarts a short timer, and when that fires the requested device, or else a remembered one, is
 * invited. Manual and automatic invitations meet in invite(), which leaves alone a device already
 * invited or connected. The session and the delegate may be missing, so both are tested before
 * use.
 */
#include "DeviceLink/BFDeviceBrowser.h"

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceSession.h"
#include "DeviceLink/BFDeviceStore.h"

namespace {

constexpr int kResolveTimeOutMs = 5000;
constexpr int kBrowseTimerMs = 100;
// Extra wait between the browse timer and the search for a remembered device, so devices resolved
// meanwhile are in the list too.
constexpr int kStoredInviteDelayMs = 200;

} // namespace

BFDeviceBrowser::BFDeviceBrowser(std::shared_ptr<BFDevice> device, QString serviceType,
                                 BFDeviceSession *deviceSession)
    : mSupportedVersion(kSupportedVersion), mDeviceSession(deviceSession), mDevice(std::move(device)),
      mBrowser(platform::ServiceBrowser::create()), mServiceType(std::move(serviceType))
{
    // Single shot: each start() while it is running begins the 100 ms anew. Resolves at 0, 60 and
    // 130 ms therefore give one firing, at 230 ms.
    mBrowseTimer.setSingleShot(true);
    connect(&mBrowseTimer, &QTimer::timeout, this, &BFDeviceBrowser::browseTimerFired);
    connect(mBrowser.get(), &platform::ServiceBrowser::started, this, [this] {
        if (mDelegate)
            mDelegate->didStartBrowsing();
    });
    connect(mBrowser.get(), &platform::ServiceBrowser::found, this, &BFDeviceBrowser::serviceFound);
    connect(mBrowser.get(), &platform::ServiceBrowser::resolved, this, &BFDeviceBrowser::serviceResolved);
    connect(mBrowser.get(), &platform::ServiceBrowser::removed, this, &BFDeviceBrowser::serviceRemoved);
    connect(mBrowser.get(), &platform::ServiceBrowser::failed, this,
            [this](platform::ServiceBrowser::Failure failure) {
                if (mDelegate)
                    mDelegate->discoveryDidFailWithError(errorFor(failure));
            });
}

BFDeviceBrowser::~BFDeviceBrowser()
{
    stopBrowsing();
}

// Maps each failure to a fixed code from 2000 to 2004 in the browser's own error domain, with the
// text under the "message" key.
platform::Error BFDeviceBrowser::errorFor(platform::ServiceBrowser::Failure failure)
{
    using F = platform::ServiceBrowser::Failure;
    const auto error = [](qint64 code, const char *message) {
        return platform::Error(kDeviceBrowserErrorDomain, code,
                               {{QStringLiteral("message"), QString::fromUtf8(message)}});
    };
    switch (failure) {
    case F::BadArgument:
        return error(2000, "A required argument was not provided or was not valid.");
    case F::AlreadySearching:
        return error(2001, "A new search could not be started because a search is already in progress.");
    case F::Cancelled:
        return error(2002, "Device Searching cancelled");
    case F::TimedOut:
        return error(2003, "A search failed because it timed out");
    // Leaves the switch for the general error below. With no default label, a compiler can warn
    // when a new failure has no case.
    case F::Unknown:
        break;
    }
    return error(2004, "An unknown error occurred.");
}

// Text that is not a number converts to 0 and so counts as incompatible: "1.0" and "0.8" pass,
// "1.0.2" does not.
bool BFDeviceBrowser::isCompatibleVersion(const QString &version)
{
    return double(version.toFloat()) >= 0.7;
}

void BFDeviceBrowser::startBrowsing()
{
    mBrowser->browse(mServiceType, kServiceDomain);
    // Started here as well as on each resolve, so that browsing is reported complete even when no
    // device answers.
    if (mShouldAutoInvite)
        mBrowseTimer.start(kBrowseTimerMs);
}

// Drops the names still being resolved and stops the timer. The list of nearby devices is kept.
void BFDeviceBrowser::stopBrowsing()
{
    if (mBrowser)
        mBrowser->stop();
    mNetServices.clear();
    mBrowseTimer.stop();
}

// Linear search by isEqual that gives the first match, or -1 when there is none. The index holds
// just until the list next changes.
qsizetype BFDeviceBrowser::indexForDevice(const BFDevice &device) const
{
    for (qsizetype index = 0; index < mNearbyDeviceList.size(); ++index)
        if (mNearbyDeviceList.at(index)->isEqual(&device))
            return index;
    return -1;
}

// A name alone gives no address, so the device enters the list in serviceResolved and not here.
void BFDeviceBrowser::serviceFound(const QString &name)
{
    mNetServices.append(name);
    mBrowser->resolve(name, mServiceType, kServiceDomain, kResolveTimeOutMs);
}

// Builds the device from its advertised name and its resolved address. A name with fewer than
// three fields belongs to no device of this link and is ignored.
void BFDeviceBrowser::serviceResolved(const QString &name, const QHostAddress &address, quint16 port)
{
    mNetServices.removeAll(name);
    const auto fields = BFDeviceLink::readServiceName(name);
    if (!fields)
        return;
    auto device = std::make_shared<BFRemoteDevice>(fields->peerId, fields->version);
    device->setServiceName(name);
    device->setAddress(address);
    device->setPort(port);
    device->setSupportedVersion(fields->supportedVersion);
    const qsizetype index = indexForDevice(*device);
    // A device resolved again takes the place of its old entry, so the list holds its latest
    // address and port and no second entry for it.
    if (index >= 0)
        mNearbyDeviceList[index] = device;
    else
        mNearbyDeviceList.append(device);
    // Waits afresh after each new device, so that several resolved close together are all in the
    // list when the choice is made. A connected session starts no further automatic round.
    if (mShouldAutoInvite && mDeviceSession && !mDeviceSession->isConnected())
        mBrowseTimer.start(kBrowseTimerMs);
    if (mDelegate)
        mDelegate->didDiscoverDevice(device);
}

// Works from the name alone, as the service is gone and can no longer be resolved.
void BFDeviceBrowser::serviceRemoved(const QString &name)
{
    const auto fields = BFDeviceLink::readServiceName(name);
    if (!fields)
        return;
    // The probe carries the peer id and an empty version, so the search relies on isEqual not
    // comparing versions.
    const qsizetype index = indexForDevice(BFDevice(fields->peerId, {}));
    if (index < 0)
        return;
    const std::shared_ptr<BFRemoteDevice> lost = mNearbyDeviceList.takeAt(index);
    // While automatic inviting is on and the first round has not ended, a device leaves the list
    // without a word to the delegate.
    if ((mIsdiscoveredOnce || !mShouldAutoInvite) && mDelegate)
        mDelegate->didLoseDevice(lost);
}

// Ends a round of browsing. A device asked for by id takes precedence: if it is not nearby, no
// remembered device is tried in its place.
void BFDeviceBrowser::browseTimerFired()
{
    if (!mAutoInviteDevice.isEmpty()) {
        const qsizetype index = indexForDevice(BFDevice(mAutoInviteDevice, {}));
        if (index >= 0) {
            invite(mNearbyDeviceList.at(index));
            if (mDelegate)
                mDelegate->didAutoInviteOnRequestedDevice();
        }
    } else if (mDeviceStore) {
        // Having this as context cancels the call if the browser is destroyed during the wait.
        // Lists and store are read when it runs, not when it is set up.
        QTimer::singleShot(kStoredInviteDelayMs, this, [this] {
            for (const auto &stored : mDeviceStore->storedDevices()) {
                const qsizetype index = indexForDevice(*stored);
                if (index < 0)
                    continue;
                // A shared copy keeps the device alive for the delegate call below even if the
                // list changes during invite().
                const std::shared_ptr<BFRemoteDevice> device = mNearbyDeviceList.at(index);
                invite(device);
                if (mDelegate)
                    mDelegate->didAutoInviteOnDevice(device);
                // One invitation a round: the first stored device that is nearby wins, in the
                // order of the store.
                return;
            }
        });
    }
    // Completion is reported once in the browser's lifetime, and before the delayed invitation of
    // a stored device has run.
    if (!mIsdiscoveredOnce) {
        mIsdiscoveredOnce = true;
        if (mDelegate)
            mDelegate->didCompleteBrowsing();
    }
}

// Invites a device on request. Gives 0 without a device or session, kIncompatible for a version
// that is too low, and kInvited otherwise, also when the same device is already invited or
// connected.
unsigned BFDeviceBrowser::inviteDevice(const std::shared_ptr<BFRemoteDevice> &device, double timeOut)
{
    // A direct request replaces the one waiting for the timer, whatever the result below.
    mAutoInviteDevice.clear();
    if (!device || !mDeviceSession)
        return 0;
    const auto current = mDeviceSession->recentlyInvitedDevice();
    if (current && current->isEqual(device.get()) &&
        (current->deviceState() == BFDeviceStateInvited || current->deviceState() == BFDeviceStateConnected))
        return kInvited;
    if (!isCompatibleVersion(device->version())) {
        device->setDeviceState(BFDeviceStateIdle);
        return kIncompatible;
    }
    // Ends the former invitation first, since the session follows one invited device at a time.
    cancelInvite();
    // Kept for later automatic invitations as well.
    mInviteTimeOut = timeOut;
    invite(device);
    return kInvited;
}

// The common path of manual and automatic invitations. The test for a device already invited or
// connected is repeated here because the timer arrives without passing through inviteDevice().
void BFDeviceBrowser::invite(const std::shared_ptr<BFRemoteDevice> &device)
{
    if (!mDeviceSession)
        return;
    const auto current = mDeviceSession->recentlyInvitedDevice();
    if (current && current->isEqual(device.get()) &&
        (current->deviceState() == BFDeviceStateInvited || current->deviceState() == BFDeviceStateConnected))
        return;
    mDeviceSession->setRecentlyInvitedDevice(device);
    mDeviceSession->inviteDevice(device, mInviteTimeOut);
    if (mDelegate)
        mDelegate->didInviteOnDevice(device);
}

// Withdraws the current invitation or ends the connection that came of it. Without an invited
// device, or with an idle one, nothing happens and the delegate is not told.
void BFDeviceBrowser::cancelInvite()
{
    if (!mDeviceSession)
        return;
    // This shared copy keeps the device alive, as disconnect() releases the session's own hold on
    // it.
    const auto device = mDeviceSession->recentlyInvitedDevice();
    if (!device || device->deviceState() == BFDeviceStateIdle)
        return;
    mDeviceSession->disconnect();
    // On the browser's side disconnect() resets just a connected device, so one that is still
    // invited or was refused becomes idle here.
    device->setDeviceState(BFDeviceStateIdle);
    if (mDelegate)
        mDelegate->didCancelInviteForDevice(device);
    mDeviceSession->setRecentlyInvitedDevice(nullptr);
}
