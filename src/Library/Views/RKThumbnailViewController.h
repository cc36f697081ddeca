#pragma once

#include "Library/Views/RKBrowserViewController.h"

#include <QPointer>
#include <map>

class QLabel;
class QMenu;
class QSlider;
class RKImageButton;
class RKIKBrowserview;
class RKThumbnailLoader;

// The grid form of the browser: the thumbnail grid with its file count, pin button and zoom slider under
// it. Thumbnails come from one loader, which the cover flow may share.
class RKThumbnailViewController : public RKBrowserViewController {
    Q_OBJECT

public:
    // The library tray's fixed zoom.
    static constexpr double kTrayZoom = 0.753778;

    explicit RKThumbnailViewController(RKOrganizerHandler *organizer, QObject *parent = nullptr);
    ~RKThumbnailViewController() override;

    // The grid with its controls, made on first use; owned by the widget it is put into.
    QWidget *view();
    RKIKBrowserview *thumbnailBrowser() const { return mThumbnailBrowser; }
    RKThumbnailLoader *thumbnailLoader() const { return mLoader; }
    QLabel *fileCountLabel() const { return mFileCount; }
    RKImageButton *pinButton() const { return mPin; }

    QWidget *browserView() const override;
    void selectItems(const QList<int> &rows) override;
    bool isSameItemSelected() const override;
    void scrollIndexToVisible() override;
    void loadBrowser() override;
    void unloadBrowser() override;

    void setZoomFactor(double zoom);
    double zoomFactor() const;
    // The zoom the window's layout asks for: fixed in the tray, the slider's when the library is alone.
    void updateZoomValue();
    void setHiddenZoomControls(bool hidden);
    bool isEditable() const { return !isTrashShown(); }
    void titleDidChangeTo(const QString &title);
    void updatePinButton();
    void selectAll();
    void invertSelection();
    // Not every document is selected yet.
    bool canInvertSelection() const;

    // The menus of a right-click: on a cell while the active document is a movie or a picture, on the
    // background of a grid with cells or without, and anywhere while the trash is shown.
    enum class ContextMenu { MovieCell, ImageCell, Background, EmptyBackground, Trash };
    void setContextMenu(ContextMenu which, QMenu *menu);
    QMenu *contextMenu(ContextMenu which) const;
    // The menu a right-click on the row (-1: the background) shows.
    ContextMenu contextMenuFor(int row) const;

private:
    void updateBrowserView(const platform::Notification &notification);

    QPointer<QWidget> mView;
    RKIKBrowserview *mThumbnailBrowser = nullptr;
    QSlider *mZoomSlider = nullptr;
    QWidget *mZoomControls = nullptr;
    RKImageButton *mPin = nullptr;
    QLabel *mFileCount = nullptr;
    RKThumbnailLoader *mLoader;
    bool mIsZoomed = false;
    std::map<ContextMenu, QPointer<QMenu>> mContextMenus;
};
