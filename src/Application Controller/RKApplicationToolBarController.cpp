/*
 * Builds a row of tool bar actions, paints their icons and works out which of them may be used at
 * the moment. The constructor ties each command to a callback in the Owner struct, so this code
 * holds no capture, zoom or print logic itself. One test, validateToolbarItem, decides twice:
 * validateVisibleItems applies it to every registered action when a notification or a focus change
 * arrives, and the click handlers built here ask it again before they call the owner. A chosen
 * layout travels the other way, as a posted notification that this object also observes.
 */
#include "Application Controller/RKApplicationToolBarController.h"

#include "Application Controller/RKZoomPopUp.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineKeys.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKWindowLayouts.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace {

// Each identifier is the key in mToolbarItems, the object name that buttonFor searches by, and the
// case tested in validateToolbarItem, so an item must carry the same string in all three places.
const QString kFullScreen = QStringLiteral("_FullScreen_");
const QString kSelection = QStringLiteral("_Selection_");
const QString kObject = QStringLiteral("_Object_");
const QString kMenuItem = QStringLiteral("_Menu_");
const QString kRecord = QStringLiteral("_Record_");
const QString kViewOptions = QStringLiteral("_ViewOptions_");
const QString kZoomIn = QStringLiteral("_ZoomIn_");
const QString kZoomActual = QStringLiteral("_ZoomActual_");
const QString kZoomOut = QStringLiteral("_ZoomOut_");
const QString kPrint = QStringLiteral("_Print_");
const QString kPublish = QStringLiteral("_Publish_");

bool isZoomItem(const QString &identifier)
{
    return identifier == kZoomIn || identifier == kZoomOut || identifier == kZoomActual;
}

// The items that act on the document shown.
bool isDocumentItem(const QString &identifier)
{
    // Publish is left out: it depends on the library's selection and not on the active document,
    // and validateToolbarItem settles it before asking here.
    return isZoomItem(identifier) || identifier == kPrint;
}

// The dark pen and light brush stay set on the painter afterwards. The menu and printer pictures
// count on that pen for the lines they draw next.
void drawFrame(QPainter &painter, const QRectF &rect)
{
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRoundedRect(rect, 2, 2);
}

// The lens spans 4 to 18 in both directions, so its centre is (11, 11) and the strokes of the sign
// run from 7.5 to 14.5 through it. A plus is the minus stroke with an upright one added, which is
// why the first test accepts both signs.
void drawMagnifier(QPainter &painter, const QString &sign)
{
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(4, 4, 14, 14));
    painter.drawLine(QPointF(16, 16), QPointF(22, 22));
    painter.setPen(QPen(QColor(60, 60, 60), 1.6));
    if (sign == QLatin1String("+") || sign == QLatin1String("-"))
        painter.drawLine(QPointF(7.5, 11), QPointF(14.5, 11));
    if (sign == QLatin1String("+"))
        painter.drawLine(QPointF(11, 7.5), QPointF(11, 14.5));
    // "1" is a token for the actual-size picture; the text painted is "1:1", centred in the same
    // square as the lens.
    if (sign == QLatin1String("1")) {
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(4, 4, 14, 14), Qt::AlignCenter, QStringLiteral("1:1"));
    }
}

} // namespace

// Paints the picture on a transparent 24 by 24 pixmap, with all coordinates in that square. A name
// that matches no branch yields a fully transparent icon and no error, so a new item needs its
// branch here. QPixmap needs a running GUI application.
QIcon RKApplicationToolBarController::toolbarImage(const QString &name)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QString base = name;
    // Names arrive with and without the ending: changeToolbarImage passes "toolbar_Recording.png",
    // while the constructor passes "toolbar_Record_FullScreen". Both forms reach the same branch.
    base.remove(QStringLiteral(".png"));
    if (base == QLatin1String("Fullscreen Capture")) {
        drawFrame(painter, QRectF(2, 4, 20, 15));
        painter.fillRect(QRectF(9, 19, 6, 3), QColor(60, 60, 60));
    } else if (base == QLatin1String("Selection_Rectangle")) {
        painter.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::DashLine));
        painter.drawRect(QRectF(3, 5, 18, 14));
    } else if (base == QLatin1String("Selection_Object")) {
        drawFrame(painter, QRectF(3, 5, 18, 15));
        painter.fillRect(QRectF(3, 5, 18, 4), QColor(60, 60, 60));
    } else if (base == QLatin1String("Menu Capture")) {
        painter.fillRect(QRectF(2, 3, 20, 4), QColor(60, 60, 60));
        drawFrame(painter, QRectF(6, 7, 11, 14));
        // The three lines fall at y = 11, 14.5 and 18, inside the frame that runs from 7 to 21.
        for (int line = 0; line < 3; ++line)
            painter.drawLine(QPointF(8, 11 + line * 3.5), QPointF(15, 11 + line * 3.5));
    } else if (base.startsWith(QLatin1String("toolbar_Record"))) {
        // The prefix also matches "toolbar_Recording", so one branch serves the running and the
        // idle looks: a bright red square while recording, a darker red disc otherwise. The
        // selection variant differs just in its dashed outline.
        const bool recording = base == QLatin1String("toolbar_Recording");
        if (base == QLatin1String("toolbar_Record_Selection")) {
            painter.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::DashLine));
            painter.drawRect(QRectF(2, 4, 20, 16));
        } else {
            drawFrame(painter, QRectF(2, 4, 20, 16));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(recording ? QColor(220, 30, 30) : QColor(170, 40, 40));
        if (recording)
            painter.drawRect(QRectF(8, 8, 8, 8));
        else
            painter.drawEllipse(QRectF(7.5, 7.5, 9, 9));
    } else if (base == QLatin1String("ViewOptions")) {
        // The library strip under the editor.
        drawFrame(painter, QRectF(2, 3, 20, 18));
        painter.fillRect(QRectF(3, 15, 18, 5), QColor(60, 60, 60));
        painter.fillRect(QRectF(8, 4, 1.5, 11), QColor(60, 60, 60));
    } else if (base == QLatin1String("print1")) {
        // A printer with a sheet coming out of it.
        drawFrame(painter, QRectF(7, 2, 10, 7));
        painter.setBrush(QColor(60, 60, 60));
        painter.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
        drawFrame(painter, QRectF(6, 14, 12, 8));
        painter.drawLine(QPointF(8, 17), QPointF(16, 17));
        painter.drawLine(QPointF(8, 19.5), QPointF(14, 19.5));
    } else if (base == QLatin1String("Publish")) {
        // A tray with an arrow leaving it, the arrow in the blue of what goes out.
        painter.setPen(QPen(QColor(60, 60, 60), 1.6));
        painter.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(3, 21), QPointF(21, 21), QPointF(21, 12)}));
        // Without smoothing the arrow's pixels take the exact blue, with no blended edge where the
        // shaft, x from 10 to 14, meets the head.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRect(10, 8, 4, 10), QColor(kPublishArrowBlue));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kPublishArrowBlue));
        painter.drawPolygon(QPolygon({QPoint(6, 9), QPoint(12, 2), QPoint(18, 9)}));
    } else if (base == QLatin1String("PublishBusy")) {
        // A globe: something is on its way.
        painter.setPen(QPen(QColor(kPublishArrowBlue), 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawEllipse(QRectF(8, 3, 8, 18));
        painter.drawLine(QPointF(3, 12), QPointF(21, 12));
    } else if (base == QLatin1String("ZoomIn")) {
        drawMagnifier(painter, QStringLiteral("+"));
    } else if (base == QLatin1String("ZoomOut")) {
        drawMagnifier(painter, QStringLiteral("-"));
    } else if (base == QLatin1String("ZoomActual")) {
        drawMagnifier(painter, QStringLiteral("1"));
    }
    return QIcon(pixmap);
}

// Adds the items in the order they appear, then registers the observers, then validates once. The
// tool bar is created without a parent and is not deleted here; the pointers to it and its menus
// are QPointers, which turn null if those objects are destroyed elsewhere. The capture and zoom
// callbacks are called without a test for being set, and an empty std::function throws, so the
// owner must supply them.
RKApplicationToolBarController::RKApplicationToolBarController(QWidget *window, Owner owner,
                                                               RKZoomPopUp *zoomPopUp)
    : mWindow(window), mOwner(std::move(owner)), mToolbar(new QToolBar)
{
    mToolbar->setObjectName(kToolbarIdentifier);
    mToolbar->setWindowTitle(QStringLiteral("Toolbar"));
    mToolbar->setMovable(false);
    mToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    addItem(kFullScreen, QStringLiteral("FULLSCREEN_CAPTURE_LABEL"), QStringLiteral("FULLSCREEN_CAPTURE_TIP"),
            QStringLiteral("Fullscreen Capture"), [this] { mOwner.capture(6); });
    // The selection's shapes; the default rectangle leaves out the remembered last shape.
    mSelectionCaptureMenu = new QMenu(mToolbar);
    // The tags are the capture ids handed to the owner, except for the rectangle: Ellipse sends 2,
    // while Rectangle, tag 1, sends -2.
    const struct {
        int tag;
        const char *title;
    } shapes[] = {{1, "Rectangle"}, {2, "Ellipse"}, {4, "Freehand"}, {5, "Polygon"}};
    for (const auto &shape : shapes) {
        QAction *action = mSelectionCaptureMenu->addAction(QString::fromUtf8(shape.title));
        action->setData(shape.tag);
        connect(action, &QAction::triggered, this, [this, tag = shape.tag] {
            // The shapes are actions of their own that validateVisibleItems does not disable, so
            // the state of the selection item is tested at the click.
            if (validateToolbarItem(kSelection))
                mOwner.capture(tag == 1 ? -2 : tag);
        });
    }
    // addMenuItem connects no command, and this button has one besides its menu: a click on its
    // main part captures a rectangle, and the arrow beside it opens the shapes.
    QAction *selection = addMenuItem(kSelection, QStringLiteral("SELECTION_CAPTURE_LABEL"),
                                     QStringLiteral("SELECTION_CAPTURE_TIP"),
                                     QStringLiteral("Selection_Rectangle"), mSelectionCaptureMenu);
    connect(selection, &QAction::triggered, this, [this] {
        if (validateToolbarItem(kSelection))
            mOwner.capture(-2);
    });
    addItem(kObject, QStringLiteral("OBJECT_CAPTURE_LABEL"), QStringLiteral("OBJECT_CAPTURE_TIP"),
            QStringLiteral("Selection_Object"), [this] { mOwner.capture(3); });
    addItem(kMenuItem, QStringLiteral("MENU_CAPTURE_LABEL"), QStringLiteral("MENU_CAPTURE_TIP"),
            QStringLiteral("Menu Capture"), [this] { mOwner.capture(7); });
    mScreenRecordOptionsMenu = new QMenu(mToolbar);
    // The menu is empty until it first opens. The owner gets the same QMenu each time, so whatever
    // fills it must also clear out what it put there before.
    connect(mScreenRecordOptionsMenu, &QMenu::aboutToShow, this, [this] {
        if (mOwner.setRecordTolbarItemForMenu)
            mOwner.setRecordTolbarItemForMenu(mScreenRecordOptionsMenu);
    });
    addMenuItem(kRecord, QStringLiteral("ScreenRecordLabel"),
                QStringLiteral("ScreenRecordTooltipForYosemite"), QStringLiteral("toolbar_Record_FullScreen"),
                mScreenRecordOptionsMenu);
    mViewOptionsMenu = new QMenu(mToolbar);
    // These codes must equal what the owner's windowLayout returns, since the tick is set by
    // comparing the two.
    const struct {
        int layout;
        const char *title;
    } layouts[] = {{45, "Editor and Library"}, {46, "Editor"}, {47, "Library"}};
    for (const auto &layout : layouts) {
        QAction *action = mViewOptionsMenu->addAction(QString::fromUtf8(layout.title));
        action->setData(layout.layout);
        // Qt toggles a checkable action when it is clicked, whether or not the window takes the
        // layout; the pass at the next opening sets the ticks from the real layout again.
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, tag = layout.layout] {
            if (validateToolbarItem(kViewOptions))
                selectedView(tag);
        });
    }
    // The layout shown is ticked each time the menu opens.
    connect(mViewOptionsMenu, &QMenu::aboutToShow, this, [this] {
        // Without the callback the layout counts as 0, which matches none of 45, 46 and 47, so
        // nothing is ticked.
        const int shown = mOwner.windowLayout ? mOwner.windowLayout() : 0;
        for (QAction *action : mViewOptionsMenu->actions())
            action->setChecked(action->data().toInt() == shown);
    });
    addMenuItem(kViewOptions, QStringLiteral("VIEW_OPTIONS_LABEL"), QStringLiteral("VIEW_OPTIONS_TOOLTIP"),
                QStringLiteral("ViewOptions"), mViewOptionsMenu);

    // The empty widget takes up the spare width, which pushes the items added after it to the far
    // end of the tool bar.
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mToolbar->addWidget(spacer);
    mPublishMenu = new QMenu(mToolbar);
    // Filled for the selection each time it opens.
    connect(mPublishMenu, &QMenu::aboutToShow, this, [this] {
        if (mOwner.fillPublishMenu)
            mOwner.fillPublishMenu(mPublishMenu);
    });
    addMenuItem(kPublish, QStringLiteral("PUBLISH_LABEL"), QStringLiteral("PUBLISH_TOOLTIP"),
                QStringLiteral("Publish"), mPublishMenu);
    addItem(kPrint, QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("print1"),
            [this] { mOwner.print(); });
    addItem(kZoomOut, QStringLiteral("ZOOMOUT_LABEL"), QStringLiteral("ZOOMOUT_TOOLTIP"),
            QStringLiteral("ZoomOut"), [this] { mOwner.zoomOut(); });
    addItem(kZoomActual, QStringLiteral("ZOOMACTUAL_LABEL"), QStringLiteral("ZOOMACTUAL_TOOLTIP"),
            QStringLiteral("ZoomActual"), [this] { mOwner.zoomActual(); });
    addItem(kZoomIn, QStringLiteral("ZOOMIN_LABEL"), QStringLiteral("ZOOMIN_TOOLTIP"),
            QStringLiteral("ZoomIn"), [this] { mOwner.zoomIn(); });
    // QToolBar::addWidget takes ownership of the pop-up. It gets no entry in mToolbarItems, so
    // validateVisibleItems neither enables nor disables it.
    if (zoomPopUp)
        mToolbar->addWidget(zoomPopUp);

    // Kept current as what it depends on changes.
    auto &center = platform::NotificationCenter::defaultCenter();
    // Every observer is registered with this as its last argument, the handle by which the
    // destructor removes them all.
    for (const QString &name : {RKAppStatusChangeNotification, kAnnotationSelectionChanged,
                                kSetActiveDocumentNotification, kBrowserSelectionDidChangeNotification})
        center.addObserver(
            name, nullptr, [this](const platform::Notification &) { validateVisibleItems(); }, this);
    // Once the window has taken the new layout, whichever observer hears of it first.
    center.addObserver(
        WindowLayoutChanged, nullptr,
        [this](const platform::Notification &) {
            // The queued call runs from the event loop, after the post has returned, so
            // windowLayout is asked when all observers have finished. Qt drops the call if this
            // object is destroyed first.
            QMetaObject::invokeMethod(this, &RKApplicationToolBarController::validateVisibleItems,
                                      Qt::QueuedConnection);
        },
        this);
    // isSheetUp has no notification of its own among those observed; a sheet that opens or closes
    // usually moves the focus, which brings the items up to date. qGuiApp is valid just when the
    // application object is a QGuiApplication, hence the cast.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { validateVisibleItems(); });
    // Actions start out enabled in Qt, so this first pass gives them their true state before
    // anything has changed.
    validateVisibleItems();
}

RKApplicationToolBarController::~RKApplicationToolBarController()
{
    // The observer lambdas hold a bare this pointer, and a notification posted after destruction
    // would call into freed memory if they stayed registered.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Adds a plain command. The click tests the item again because its enabled look dates from the
// last notification, and a sheet or a recording may have started since. An identifier used twice
// would replace the earlier entry in the map, leaving the first action out of validation.
QAction *RKApplicationToolBarController::addItem(const QString &identifier, const QString &labelKey,
                                                 const QString &tooltipKey, const QString &image,
                                                 std::function<void()> perform)
{
    QAction *action = mToolbar->addAction(toolbarImage(image), platform::localized(labelKey));
    action->setObjectName(identifier);
    action->setToolTip(platform::localized(tooltipKey));
    connect(action, &QAction::triggered, this, [this, identifier, perform] {
        if (validateToolbarItem(identifier))
            perform();
    });
    mToolbarItems[identifier] = action;
    return action;
}

// Adds an item with a menu but connects nothing to its trigger; a caller that wants the button
// itself to act connects the returned action, as the selection item does.
QAction *RKApplicationToolBarController::addMenuItem(const QString &identifier, const QString &labelKey,
                                                     const QString &tooltipKey, const QString &image,
                                                     QMenu *menu)
{
    QAction *action = mToolbar->addAction(toolbarImage(image), platform::localized(labelKey));
    action->setObjectName(identifier);
    action->setToolTip(platform::localized(tooltipKey));
    action->setMenu(menu);
    // buttonFor searches by object name, so the name has to be set before this. Record, view
    // options and publish have no command of their own, so a click anywhere opens their menu; the
    // selection item gets a separate arrow.
    if (QToolButton *button = buttonFor(identifier))
        button->setPopupMode(identifier == kRecord || identifier == kViewOptions || identifier == kPublish
                                 ? QToolButton::InstantPopup
                                 : QToolButton::MenuButtonPopup);
    mToolbarItems[identifier] = action;
    return action;
}

// Changes no layout itself: it posts the code under WindowLayoutKey and leaves the change to the
// observers.
void RKApplicationToolBarController::selectedView(int layout)
{
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, this,
                                                       {{WindowLayoutKey, layout}});
}

// Null has two causes: the identifier was not registered, or its action has since been deleted and
// the QPointer cleared.
QAction *RKApplicationToolBarController::item(const QString &identifier) const
{
    const auto found = mToolbarItems.find(identifier);
    return found == mToolbarItems.end() ? nullptr : found->second.data();
}

// Searches the tool bar's own actions and not the map, so it already works in addMenuItem, before
// the new item is registered.
QToolButton *RKApplicationToolBarController::buttonFor(const QString &identifier) const
{
    for (QAction *action : mToolbar->actions())
        if (action->objectName() == identifier)
            return qobject_cast<QToolButton *>(mToolbar->widgetForAction(action));
    return nullptr;
}

// The tests run from general to particular, and their order matters. A recording or a sheet turns
// off every item, then publish is settled, then the items that need no document pass. With the
// library alone on show and a still image active, print can be enabled while the three zoom items
// are off.
bool RKApplicationToolBarController::validateToolbarItem(const QString &identifier) const
{
    if (mOwner.isRecording && mOwner.isRecording())
        return false;
    if (mOwner.isSheetUp && mOwner.isSheetUp())
        return false;
    const int layout = mOwner.windowLayout ? mOwner.windowLayout() : 0;
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    // A missing selection callback turns publish off, while a missing isBrowserviewEmpty counts as
    // a library with documents. The selection is asked for before the emptiness of the library.
    if (identifier == kPublish)
        return layout != kCameraLayout && layout != kBrowserLayout && mOwner.hasLibrarySelection &&
               mOwner.hasLibrarySelection() && !(mOwner.isBrowserviewEmpty && mOwner.isBrowserviewEmpty());
    if (!isDocumentItem(identifier))
        return true;
    if (!document || document->documentMediaType() == kDocumentMediaTypeMovie || layout == kCameraLayout ||
        layout == kBrowserLayout)
        return false;
    // Must come before the library-only test, which would otherwise turn printing off in that
    // layout. The callback is tested too, so a click that passes has something to call.
    if (identifier == kPrint)
        return mOwner.print && !(mOwner.isBrowserviewEmpty && mOwner.isBrowserviewEmpty());
    if (layout == kLibraryOnlyLayout)
        return false;
    // A missing limit callback means no limit, so zooming stays enabled; for print, a missing
    // callback disables the item.
    if (identifier == kZoomIn)
        return !mOwner.isZoomInEnabled || mOwner.isZoomInEnabled();
    if (identifier == kZoomOut)
        return !mOwner.isZoomOutEnabled || mOwner.isZoomOutEnabled();
    return true;
}

void RKApplicationToolBarController::validateVisibleItems()
{
    // An action deleted along with the tool bar leaves a null QPointer in the map, which is
    // skipped.
    for (const auto &[identifier, action] : mToolbarItems)
        if (action)
            action->setEnabled(validateToolbarItem(identifier));
}

// Swaps the icon and leaves the enabled state alone. Kinds other than 0 and 1 are ignored, and so
// is an item that no longer exists.
void RKApplicationToolBarController::changeToolbarImage(int kind, bool state)
{
    if (kind == 1) {
        if (QAction *publish = item(kPublish))
            publish->setIcon(toolbarImage(state ? QStringLiteral("PublishBusy") : QStringLiteral("Publish")));
        return;
    }
    if (kind != 0)
        return;
    if (QAction *record = item(kRecord))
        record->setIcon(toolbarImage(state ? QStringLiteral("toolbar_Recording.png")
                                           : QStringLiteral("toolbar_Record_FullScreen.png")));
}
