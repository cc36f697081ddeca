#pragma once

#include "DeviceLink/BFDeviceAdvertiser.h"
#include "DeviceLink/BFDeviceSession.h"
#include "DeviceLink/RKPacketInterpreter.h"

#include <QObject>
#include <QPointer>
#include <memory>

#include <QDialog>
class QWidget;
class BFDeviceStore;

// The main application's end of the link: advertises the computer while the person has the link on,
// asks the person about every phone that knocks, and turns what an accepted phone sends into library
// documents (pictures as image documents, files as movie documents).
class RKAppPairHandler : public QObject,
                         private BFDeviceAdvertiserDelegate,
                         private BFDeviceSessionDelegate,
                         private RKPacketInterpreterDelegate {
    Q_OBJECT

public:
    explicit RKAppPairHandler(QWidget *window = nullptr);
    ~RKAppPairHandler() override;

    void publishService();
    void stopPublish();
    bool isPublishing() const { return bool(mDeviceAdvertizer); }

    BFDeviceAdvertiser *deviceAdvertizer() const { return mDeviceAdvertizer.get(); }
    BFDeviceSession *deviceSession() const { return mDeviceSession.get(); }
    const std::shared_ptr<BFDeviceStore> &deviceStore() const { return mDeviceStore; }
    // The question shown for a knocking phone, while it is up.
    QDialog *invitationAlert() const { return mInvitationAlert; }

    // The computer's name as people see it.
    static QString computerName();

signals:
    // The link went off by itself (advertising failed); the menu's check mark follows.
    void publishingChanged(bool publishing);

private:
    void answerInvitation(const std::weak_ptr<BFRemoteDevice> &device, bool accept);

    // BFDeviceAdvertiserDelegate
    void didRecieveInviteFromDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void didRecieveInviteFromIncompatibleDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void didFailAdvertisingWithError(const platform::Error &error) override;
    void didSucceededAdvertisingDevice(const std::shared_ptr<BFDevice> &device) override;
    void didIntitiateAutoConnectWithDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void forcedInviteAcceptOnDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void didFailedToAcceptInvite() override;
    // BFDeviceSessionDelegate
    void didDisconnectDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void didDeclineInviteForDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void didConnectDevice(const std::shared_ptr<BFRemoteDevice> &device) override;
    void willInitiateDownloadingFile() override;
    void didFinishedDownloadingFileAtPath(const QString &path) override;
    void didAbandonFileAtPath(const QString &path) override;
    void didReceivePacket(const BFPacket &packet) override;
    // RKPacketInterpreterDelegate
    void handleImage(const QImage &image) override;

    QPointer<QWidget> mWindow;
    std::unique_ptr<BFDeviceAdvertiser> mDeviceAdvertizer;
    std::shared_ptr<BFDevice> mDevice;
    std::unique_ptr<BFDeviceSession> mDeviceSession;
    std::shared_ptr<BFDeviceStore> mDeviceStore;
    std::unique_ptr<RKPacketInterpreter> mPacketInterpreter;
    QPointer<QDialog> mInvitationAlert;
    QString mDownloadPackagePath;
};
