#pragma once

#include "Capture/RKCaptureProtocols.h"

#include <QMenu>
#include <QObject>

#include <memory>

class CaptureAppDelegate;
class QSystemTrayIcon;
class StatusSpotlightController;
class QTimer;

// The helper's item in the desktop's tray and its menus, drawn from the delegate's menu models: the
// status menu, and the record menu while a recording runs. Items the delegate hides are hidden; choosing
// an item runs the delegate's command for it.
class RKStatusItem : public QObject {
    Q_OBJECT

public:
    explicit RKStatusItem(CaptureAppDelegate &delegate);
    ~RKStatusItem() override;

    // Brings the tray item and the menus in line with the delegate.
    void refresh();
    QMenu *statusMenu() { return &mStatusMenu; }
    QMenu *recordMenu() { return &mRecordMenu; }
    bool isShown() const;

    // The callout under the item.
    void showSpotlight();
    StatusSpotlightController *spotlight() const { return mSpotlight.get(); }

    // 0 idle, 1 recording, 2 recording glow, 3 paused.
    void updateStatusBarImage(int type);
    int imageType() const { return mImageType; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    // The command a status-menu item of that tag runs ("" for none), and the record menu's.
    static QString commandForStatusTag(qint64 tag, bool isLastItem);
    static QString commandForRecordTag(qint64 tag);

private:
    void fill(QMenu &menu, const RKLinkMenu &model, bool statusMenu);

    CaptureAppDelegate &mDelegate;
    QMenu mStatusMenu;
    QMenu mRecordMenu;
    QSystemTrayIcon *mTray = nullptr;
    QTimer *mBlink = nullptr;
    std::unique_ptr<StatusSpotlightController> mSpotlight;
    int mImageType = 0;
    int imageIndex = 0;
};
