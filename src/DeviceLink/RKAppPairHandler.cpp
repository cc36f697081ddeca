/*
 * Runs the computer's end of the phone link and turns what arrives into library documents.
 * publishService builds the interpreter, store, session and advertiser, with this object as
 * delegate, and stopPublish takes the session and advertiser down again. An invitation becomes a
 * dialog whose answer comes back through answerInvitation. Packets go to the interpreter and
 * return as handleImage, while a file is first given a path and later finished or abandoned, with
 * mDownloadPackagePath tying those calls together. The link counts as on for as long as the
 * advertiser exists.
 */
#include "DeviceLink/RKAppPairHandler.h"

#include "Capture/RKCaptureProtocols.h"
#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceLinkLogging.h"
#include "DeviceLink/BFDeviceStore.h"
#include "Engine/RKEngine.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKErrorPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>

namespace {

// Documents made of what the phone sent.
constexpr int kDeviceLinkCreationType = 6;

} // namespace

RKAppPairHandler::RKAppPairHandler(QWidget *window) : mWindow(window)
{
}

RKAppPairHandler::~RKAppPairHandler()
{
    // Done here, while all members still exist, because dismissing the alert and disconnecting can
    // call back into this object.
    stopPublish();
}

QString RKAppPairHandler::computerName()
{
    // The name the person gave the computer (what the desktop's settings show), else its host name. Read
    // from the file the host-name service keeps, so asking never waits on a service that may be absent.
    QFile machineInfo(QStringLiteral("/etc/machine-info"));
    if (machineInfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : machineInfo.readAll().split('\n')) {
            if (!line.startsWith("PRETTY_HOSTNAME="))
                continue;
            QString pretty = QString::fromUtf8(line.mid(16)).trimmed();
            // The value may stand in quotes: "Studio PC" with its quotes is 11 characters, and
            // mid(1, 9) leaves the 9 between them. The size test keeps a lone quote mark, which
            // both starts and ends the text, from passing as a pair.
            if (pretty.size() >= 2 && pretty.startsWith(u'"') && pretty.endsWith(u'"'))
                pretty = pretty.mid(1, pretty.size() - 2);
            // An empty value does not count as a name; the search goes on and may end at the host
            // name.
            if (!pretty.isEmpty())
                return pretty;
        }
    }
    return QSysInfo::machineHostName();
}

void RKAppPairHandler::publishService()
{
    mPacketInterpreter = std::make_unique<RKPacketInterpreter>();
    mPacketInterpreter->setDelegate(this);
    mDeviceStore = std::make_shared<BFDeviceStore>();
    mDevice = std::make_shared<BFDevice>(computerName(), kDeviceLinkVersion);
    if (!mDeviceSession) {
        mDeviceSession = std::make_unique<BFDeviceSession>(mDevice, BFSessionTypeAdvertiser);
        mDeviceSession->setDelegate(this);
    }
    // Session and advertiser share one store, and each publish replaces it with a new one.
    mDeviceSession->setDeviceStore(mDeviceStore);
    mDeviceAdvertizer = std::make_unique<BFDeviceAdvertiser>(mDevice, kServiceName, mDeviceSession.get());
    mDeviceAdvertizer->setShouldAutoAccept(false);
    mDeviceAdvertizer->setDelegate(this);
    mDeviceAdvertizer->setDeviceStore(mDeviceStore);
    // Started last, so that the delegate and the store are in place before the advertiser has
    // anything to report.
    mDeviceAdvertizer->startAdvertising();
}

void RKAppPairHandler::stopPublish()
{
    // Dismissed first, while the session and the advertiser still exist, since answerInvitation
    // does nothing without them.
    if (mInvitationAlert)
        mInvitationAlert->reject();
    if (mDeviceSession) {
        // The delegate stays set during the disconnect, so a movie reported as abandoned at this
        // point still gets its package removed; only then is it cleared.
        mDeviceSession->disconnect();
        mDeviceSession->setDelegate(nullptr);
        mDeviceSession.reset();
    }
    if (mDeviceAdvertizer) {
        mDeviceAdvertizer->setDelegate(nullptr);
        mDeviceAdvertizer->stopAdvertising();
        mDeviceAdvertizer.reset();
    }
    // The store is kept, so deviceStore() still answers after the link is off.
    mDevice.reset();
}

void RKAppPairHandler::didRecieveInviteFromDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    RKQuestion question;
    question.objectName = QStringLiteral("DeviceInvitationAlert");
    question.icon = RKQuestion::Icon::Question;
    question.title = platform::localized(QStringLiteral("Recieved Invite !"));
    // The peer names itself: shown as plain text, never as markup.
    question.message = device->peerID();
    question.buttons = {{platform::localized(QStringLiteral("Reject")), RKQuestion::Role::Reject},
                        {platform::localized(QStringLiteral("Accept")), RKQuestion::Role::Accept}};
    question.escapeButton = 0;
    question.window = mWindow;
    // Held weakly, so an open question does not keep a phone's object alive after the link has let
    // go of it.
    const std::weak_ptr<BFRemoteDevice> asked = device;
    mInvitationAlert =
        RKErrorPresenter::sharedPresenter()->ask(question, [this, asked](const RKAnswer &answer) {
            // The numbers are places in question.buttons: 1 accepts and 0 rejects. A negative
            // number means no button was chosen, and the phone then gets no answer from here.
            if (answer.button >= 0)
                answerInvitation(asked, answer.button == 1);
        });
}

void RKAppPairHandler::answerInvitation(const std::weak_ptr<BFRemoteDevice> &asked, bool accept)
{
    const std::shared_ptr<BFRemoteDevice> device = asked.lock();
    // The answer is for the phone it was asked about, and only while that phone still waits for it.
    if (!device || !mDeviceSession || !mDeviceAdvertizer || mDeviceSession->connectedDevice() != device ||
        device->deviceState() != BFDeviceStateInvited)
        return;
    // Neither call names a device, so the checks above are what keep a late answer from going to
    // another phone.
    if (accept)
        mDeviceAdvertizer->acceptInvite();
    else
        mDeviceAdvertizer->rejectInvite();
}

void RKAppPairHandler::didRecieveInviteFromIncompatibleDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    qCInfo(lcDeviceLink).noquote()
        << QStringLiteral("Recieved Invite From Incompatible Device %1").arg(device->peerID());
}

void RKAppPairHandler::didFailAdvertisingWithError(const platform::Error &error)
{
    // The text is copied before stopPublish, because error is only a reference and stopPublish
    // destroys the advertiser.
    const QString message = error.userInfo().value(kDeviceAdvertiserErrorMessage).toString();
    qCWarning(lcDeviceLink).noquote() << QStringLiteral("Device Advertising Failed - %1").arg(message);
    // Nothing listens any more: the link is off, and the person hears why.
    stopPublish();
    // Sent after stopPublish, so a slot that asks isPublishing() already gets false.
    emit publishingChanged(false);
    QPointer<QWidget> window = mWindow;
    // The zero timer shows the message from the event loop, after this callback has returned. With
    // this as its context the call is dropped if the handler is destroyed first, and the QPointer
    // reads null if the window is.
    QTimer::singleShot(0, this, [window, message] {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("Device_Link_Failed_Title")), message,
            platform::localized(QStringLiteral("OK")), {}, {}, window);
    });
}

void RKAppPairHandler::didSucceededAdvertisingDevice(const std::shared_ptr<BFDevice> &device)
{
    qCInfo(lcDeviceLink).noquote()
        << QStringLiteral("Device Advertising Succeeded %1").arg(device->description());
}

void RKAppPairHandler::didIntitiateAutoConnectWithDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    qCInfo(lcDeviceLink).noquote()
        << QStringLiteral("Initiated Auto Connect With Device %1").arg(device->peerID());
}

void RKAppPairHandler::forcedInviteAcceptOnDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    qCInfo(lcDeviceLink).noquote()
        << QStringLiteral("Force Invite Accepetd For Device %1").arg(device->peerID());
}

void RKAppPairHandler::didFailedToAcceptInvite()
{
    qCInfo(lcDeviceLink) << "Did Failed To Accept Invite";
}

// The device may be null here. An open question is dismissed only when the session has no
// connected device left; answerInvitation then finds no matching device and leaves the advertiser
// alone.
void RKAppPairHandler::didDisconnectDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    qCInfo(lcDeviceLink).noquote() << QStringLiteral("Did disconnect from device %1")
                                          .arg(device ? device->peerID() : QStringLiteral("(null)"));
    // A question about a phone that has gone answers nothing.
    if (mInvitationAlert && (!mDeviceSession || !mDeviceSession->connectedDevice()))
        mInvitationAlert->reject();
}

void RKAppPairHandler::didDeclineInviteForDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    qCInfo(lcDeviceLink).noquote()
        << QStringLiteral("Did decline invite for device %1").arg(device->peerID());
}

void RKAppPairHandler::didConnectDevice(const std::shared_ptr<BFRemoteDevice> &device)
{
    qCInfo(lcDeviceLink).noquote() << QStringLiteral("Did Connect Device %1").arg(device->peerID());
}

void RKAppPairHandler::didReceivePacket(const BFPacket &packet)
{
    if (mPacketInterpreter)
        mPacketInterpreter->interpretPacket(packet);
}

void RKAppPairHandler::handleImage(const QImage &image)
{
    QVariantMap capture;
    // The interpreter passes on no null images, so there is always a picture to convert.
    capture.insert(kCapturedImage, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    RKEngine::sharedEngine()->createDocumentWithInfo({capture}, kDeviceLinkCreationType);
}

void RKAppPairHandler::willInitiateDownloadingFile()
{
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    if (!organizer || !mDeviceSession)
        return;
    // The file goes into a package of its own in the library, named after the package; the name the
    // phone gave plays no part.
    const QString package = organizer->newDocumentPath(true);
    const QString moviePath = RKOrganizerHandler::movieDocumentPath(package);
    if (!QDir().mkpath(QFileInfo(moviePath).absolutePath())) {
        qCWarning(lcDeviceLink) << "cannot make the folder for a received movie in" << package;
        // mkpath may have made some of the folders before it failed, so the whole package goes.
        QDir(package).removeRecursively();
        return;
    }
    // Remembered only once the folder exists. The finished and the abandoned callback both take
    // the path with std::exchange, which empties it, so one download's package is handled once.
    mDownloadPackagePath = package;
    mDeviceSession->setFileDownloadPath(moviePath);
    mDeviceSession->setDownloadProgressBlock([](quint64, quint64, quint64) {});
}

void RKAppPairHandler::didFinishedDownloadingFileAtPath(const QString &path)
{
    qCInfo(lcDeviceLink).noquote() << QStringLiteral("Recieved file at path %1").arg(path);
    // The movie already lies in its own package: the document is made around the package.
    const QString package = std::exchange(mDownloadPackagePath, QString());
    // Without a remembered package the document is made from the reported path itself.
    RKEngine::sharedEngine()->createMovieDocumentFromPath(package.isEmpty() ? path : package,
                                                          kDeviceLinkCreationType);
    platform::NotificationCenter::defaultCenter().post(kRefreshBrowser, this);
}

void RKAppPairHandler::didAbandonFileAtPath(const QString &path)
{
    // A movie cut short leaves no empty package behind, and the person hears that it did not come.
    const QString package = std::exchange(mDownloadPackagePath, QString());
    // This test also protects the disk: QDir of an empty path means the working directory, which
    // removeRecursively below would then delete.
    if (package.isEmpty())
        return;
    qCWarning(lcDeviceLink) << "a received movie was cut short at" << path;
    QDir(package).removeRecursively();
    // completeBaseName drops only the last suffix, so a package named "Trip 1.2.abc" gives up the
    // name "Trip 1.2".
    if (RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler())
        organizer->removeDocumentName(QFileInfo(package).completeBaseName());
    QPointer<QWidget> window = mWindow;
    QTimer::singleShot(0, this, [window] {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("Device_Link_Failed_Title")),
            platform::localized(QStringLiteral("Device_Link_Movie_Incomplete")),
            platform::localized(QStringLiteral("OK")), {}, {}, window);
    });
}
