#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Helper/CaptureAppDelegate.h"

#include <QMenu>
#include <QObject>
#include <QPixmap>

#include <memory>

class QSystemTrayIcon;
class StatusSpotlightController;

// The helper's item in the desktop's tray and its menus, drawn from the delegate's menu models: the
// status menu, the record menu while a recording runs and the device-record menu while the main
// application records. Items the delegate hides are hidden; choosing an item runs the delegate's command
// for it; opening and closing a menu is reported to the delegate. The picture is the delegate's.
class RKStatusItem : public QObject {
    Q_OBJECT

public:
    using MenuKind = CaptureAppDelegate::StatusMenuKind;

    explicit RKStatusItem(CaptureAppDelegate &delegate);
    ~RKStatusItem() override;

    // Brings the tray item, its picture and the menus in line with the delegate.
    void refresh();
    QMenu *statusMenu() { return &mStatusMenu; }
    QMenu *recordMenu() { return &mRecordMenu; }
    QMenu *deviceRecordMenu() { return &mDeviceRecordMenu; }
    QMenu *menu(MenuKind kind);
    // The menu the item carries now.
    QMenu *shownMenu() { return menu(mDelegate.shownMenu()); }
    bool isShown() const;
    // The picture the item shows (also without a tray to show it in).
    const QPixmap &picture() const { return mPicture; }
    // Where the tray shows the item (desktop coordinates); empty when it is not shown or the tray does not
    // say.
    QRect geometry() const;

    // The callout under the item.
    void showSpotlight();
    StatusSpotlightController *spotlight() const { return mSpotlight.get(); }

    // The commands of the items of each menu by tag ("" for none).
    static QString commandForStatusTag(qint64 tag, bool isLastItem);
    static QString commandForRecordTag(qint64 tag);
    static QString commandForDeviceRecordTag(qint64 tag);
    // The named picture, drawn here; a template takes the given colour wherever it is not transparent.
    static QPixmap statusPicture(const QString &name, bool isTemplate, const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct DrawnMenu {
        RKLinkMenu model;
        bool filled = false;
    };
    void fill(MenuKind kind);
    QString commandFor(MenuKind kind, qsizetype index) const;
    void menuOpens(MenuKind kind);
    void refreshPicture();

    CaptureAppDelegate &mDelegate;
    QMenu mStatusMenu;
    QMenu mRecordMenu;
    QMenu mDeviceRecordMenu;
    DrawnMenu mDrawn[3];
    QSystemTrayIcon *mTray = nullptr;
    QPixmap mPicture;
    QString mPictureName;
    bool mPictureTemplate = false;
    qint64 mPaletteKey = 0;
    std::unique_ptr<StatusSpotlightController> mSpotlight;
    // Whether the release that is choosing an item was a left click with Option alone.
    bool mOptionClick = false;
};
