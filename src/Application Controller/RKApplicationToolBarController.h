#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QAction;
#include <QMenu>
#include <QToolBar>
class QToolButton;
class QWidget;
class RKZoomPopUp;

// The main window's toolbar: the capture commands (full screen, a selection of the shape chosen, window,
// menu), screen recording, the window's layouts, printing, and the zoom commands with the zoom pop-up. Every
// item is enabled for what the window shows, kept current as it changes and checked again when clicked.
class RKApplicationToolBarController : public QObject {
    Q_OBJECT

public:
    inline static const QString kToolbarIdentifier = QStringLiteral("_RavikToolbar_");

    // What the toolbar asks and commands.
    struct Owner {
        std::function<void(int captureId)> capture;
        // Fills the record button's menu each time it opens.
        std::function<void(QMenu *menu)> setRecordTolbarItemForMenu;
        std::function<bool()> isRecording;
        std::function<bool()> isSheetUp;
        std::function<int()> windowLayout;
        std::function<void()> zoomIn;
        std::function<void()> zoomOut;
        std::function<void()> zoomActual;
        std::function<bool()> isZoomInEnabled;
        std::function<bool()> isZoomOutEnabled;
        std::function<void()> print;
        // Whether the library shows no documents: nothing to print then.
        std::function<bool()> isBrowserviewEmpty;
        // Whether documents are selected in the library: the publish item acts on them.
        std::function<bool()> hasLibrarySelection;
        // Fills the publish item's menu (the quick-publish menu) each time it opens.
        std::function<void(QMenu *menu)> fillPublishMenu;
    };

    RKApplicationToolBarController(QWidget *window, Owner owner, RKZoomPopUp *zoomPopUp);
    ~RKApplicationToolBarController() override;

    QToolBar *toolbar() const { return mToolbar; }
    // The item with the identifier ("_FullScreen_"), null when the toolbar has none.
    QAction *item(const QString &identifier) const;
    QMenu *selectionCaptureMenu() const { return mSelectionCaptureMenu; }
    QMenu *recordMenu() const { return mScreenRecordOptionsMenu; }
    // One item per window layout, tagged with its code; the one shown is ticked.
    QMenu *viewOptionsMenu() const { return mViewOptionsMenu; }
    // The accounts with their destinations, Mail and the configure item, for the selection.
    QMenu *publishMenu() const { return mPublishMenu; }
    // The layout chosen from the view options: announced to the window.
    void selectedView(int layout);
    QToolButton *buttonFor(const QString &identifier) const;

    bool validateToolbarItem(const QString &identifier) const;
    void validateVisibleItems();
    // Kind 0: the record item in its recording (true) or idle look; kind 1: the publish item in its busy
    // (true) or idle look.
    void changeToolbarImage(int kind, bool state);

    // The toolbar's pictures, drawn here under their names.
    static QIcon toolbarImage(const QString &name);
    // The colour of the publish item's arrow (and of its globe while a publish runs).
    static constexpr QRgb kPublishArrowBlue = 0xff2563ba;

private:
    QAction *addItem(const QString &identifier, const QString &labelKey, const QString &tooltipKey,
                     const QString &image, std::function<void()> perform);
    QAction *addMenuItem(const QString &identifier, const QString &labelKey, const QString &tooltipKey,
                         const QString &image, QMenu *menu);

    QPointer<QWidget> mWindow;
    Owner mOwner;
    QPointer<QToolBar> mToolbar;
    QPointer<QMenu> mSelectionCaptureMenu;
    QPointer<QMenu> mScreenRecordOptionsMenu;
    QPointer<QMenu> mViewOptionsMenu;
    QPointer<QMenu> mPublishMenu;
    std::map<QString, QPointer<QAction>> mToolbarItems;
};
