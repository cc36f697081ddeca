/*
 * Manages the info panel's dock, the browser view buttons and the artwork that follows the
 * window's state. The info button and the menu item both end in showInfo, which moves the panel
 * into the dock, loads the selection, slides the dock and stores the choice. mIsInfoloaded holds
 * the panel's state, and the button's picture, its tooltip and the menu's tick are derived from
 * it. buildInfoDock and buildBrowserViewButtons create the widgets; the artwork methods return
 * early while their buttons do not exist. arrangeToolsPosition places the dock in the container,
 * on a side that depends on the palette's.
 */
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKSortMenus.h"
#include "Application Controller/RKWindowState.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKInfoWindow.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKWindowLayouts.h"
#include "UI/PolishedWindow.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// The dock's narrowest width; wider when the panel's fields ask for more.
constexpr int kInfoPanelWidth = 300;

// Wide enough for the panel's fields (it scrolls only up and down), within reason.
int dockWidthFor(QWidget *panel)
{
    int wanted = panel->minimumSizeHint().width();
    // A scroll area's own minimum says little about its contents, so the inner widget is measured
    // and the vertical bar's width added.
    if (auto *scroller = qobject_cast<QScrollArea *>(panel); scroller && scroller->widget())
        wanted =
            scroller->widget()->minimumSizeHint().width() + scroller->verticalScrollBar()->sizeHint().width();
    return std::clamp(wanted, kInfoPanelWidth, 2 * kInfoPanelWidth);
}

QIcon iconNamed(const QString &name)
{
    return QIcon(QPixmap::fromImage(GetCGImageNamed(name)));
}

// The button has no parent yet; the layout the caller adds it to gives it one, and with it an
// owner.
QToolButton *artButton(const char *name, QSize size)
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(size);
    return button;
}

} // namespace

void RKMainUIController::buildInfoDock(QHBoxLayout *searchRow)
{
    mInfoButton = artButton("infoButton", QSize(24, 22));
    mInfoButton->setCheckable(true);
    // clicked answers the user's click and not setChecked, so showInfo can set the button's state
    // without being called again.
    connect(mInfoButton, &QToolButton::clicked, this, [this](bool checked) { showInfo(checked); });
    searchRow->addWidget(mInfoButton);
    // Out of sight until the panel is docked.
    mInfoDock = new QWidget;
    mInfoDock->setObjectName(QStringLiteral("infoDock"));
    // The dock is made without a parent; arrangeToolsPosition inserts it into the container's
    // layout, which then adopts it.
    mInfoDock->setFixedWidth(kInfoPanelWidth);
    auto *dockLayout = new QVBoxLayout(mInfoDock);
    dockLayout->setContentsMargins(0, 26 - 22, 0, 4);
    mInfoDock->hide();
    indicateThePresenceOfInfo();
}

void RKMainUIController::buildBrowserViewButtons()
{
    // The grid and cover flow buttons stand over the grid with the sort pop-up, in the library alone.
    mThumbnailButton = artButton("thumbnailButton", QSize(28, 22));
    mCoverFlowViewButton = artButton("coverFlowViewButton", QSize(28, 22));
    connect(mThumbnailButton, &QToolButton::clicked, this, [this] { toggleView(kLibraryOnlyLayout); });
    connect(mCoverFlowViewButton, &QToolButton::clicked, this, [this] { selectBrowserView(1); });
    auto *bar = static_cast<QBoxLayout *>(mSortMenus->sortBar()->layout());
    // Both go in at index 0, so the second insertion pushes the first along: the grid button comes
    // first, then cover flow, then what the bar already held.
    bar->insertWidget(0, mCoverFlowViewButton);
    bar->insertWidget(0, mThumbnailButton);
    // Type 0 starts with the grid button drawn as pressed.
    updateBrowserViewButton(0);
}

void RKMainUIController::installInfoItemIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    // Qt flips a checkable item before its handler runs, so isChecked() is already the state the
    // user asks for.
    QAction *item = menu.addItem(
        M::View, QStringLiteral("showInfo:"), QStringLiteral("Info &Panel"),
        [this](QAction *chosen) { showInfo(chosen->isChecked()); },
        [this](const QAction *) {
            return RKWindowState::isKeyWindowWithoutSheet(mWindow) && mWindowLayout != kCameraLayout &&
                   mWindowLayout != kBrowserLayout;
        });
    item->setCheckable(true);
    item->setChecked(mIsInfoloaded);
    // showInfo does not touch this item, so a panel opened with the button would leave the tick
    // stale; it is read again as the menu opens. With item as the context, the connection ends
    // when the item is destroyed.
    connect(menu.menu(M::View), &QMenu::aboutToShow, item, [this, item] { item->setChecked(mIsInfoloaded); });
}

// Opens or closes the docked panel. Each call with true also loads the active browser's selection
// again, even if the panel is already open.
void RKMainUIController::showInfo(bool show)
{
    QWidget *panel = mInfoController->infoView();
    // A slide still running is overtaken where it stands.
    if (mInfoSlide)
        mInfoSlide->stop();
    // Taken before the dock is shown below, so an opening from hidden starts at 0. A slide stopped
    // at 120 goes on from 120 and does not jump to either end.
    const int from = mInfoDock->isVisible() ? mInfoDock->width() : 0;
    if (show) {
        // The note window gives the panel up to the dock.
        if (mInfoWindow && mInfoWindow->isVisible()) {
            mInfoWindow->takeContentView();
            mInfoWindow->hide();
        }
        mInfoDock->layout()->addWidget(panel);
        panel->show();
        mInfoDock->show();
        mIsInfoloaded = true;
        // The selection is copied into a list of variants, since loadInfo is given its values in a
        // variant map; rows 2 and 5 arrive as a list of 2 and 5.
        QVariantList rows;
        for (const int row : mActiveBrowserController->selectionIndexes())
            rows.append(row);
        mInfoController->loadInfo(
            {{kSelectionIndexSet, rows}, {kCollectionKey, mActiveBrowserController->collectionKey()}});
    } else {
        mIsInfoloaded = false;
    }
    // Measured after loadInfo, so that fields changed by the loading can count towards the width.
    const int width = dockWidthFor(panel);
    // The panel slides in beside the views, which give it room, or out again; at start it is just there.
    const auto done = [this, show, width] {
        // Closing ends its slide at width 0, so the full width is put back here before the dock is
        // hidden.
        mInfoDock->setFixedWidth(width);
        if (show)
            return;
        // The panel waits in the hidden dock.
        mInfoDock->hide();
    };
    if (mNeedsAnimation && mWindow->isVisible()) {
        mInfoSlide = new QVariantAnimation(this);
        mInfoSlide->setStartValue(from);
        mInfoSlide->setEndValue(show ? width : 0);
        mInfoSlide->setDuration(250);
        connect(mInfoSlide, &QVariantAnimation::valueChanged, mInfoDock,
                [this](const QVariant &width) { mInfoDock->setFixedWidth(width.toInt()); });
        connect(mInfoSlide, &QVariantAnimation::finished, this, done);
        // The width is set before the slide starts, so that a dock just shown does not appear at
        // its old full width first.
        mInfoDock->setFixedWidth(from);
        mInfoSlide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        done();
    }
    // Needed when the call came from the menu, where the button was not clicked.
    mInfoButton->setChecked(show);
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(show ? 1 : 0, QStringLiteral("IsInfoNeeded"));
    defaults.synchronize();
    // Comes last because the picture and the tooltip are chosen from mIsInfoloaded, which has
    // changed by now.
    indicateThePresenceOfInfo();
}

void RKMainUIController::indicateThePresenceOfInfo()
{
    if (!mInfoButton)
        return;
    const bool key = mWindow->isActiveWindow();
    QString image;
    // The lively pictures need both mIsMain and an active window. An open panel in an inactive
    // window gets info_blue_disabled; in an active main window it gets info_sel_up.
    if (!mIsMain || !key)
        image = mIsInfoloaded ? QStringLiteral("info_blue_disabled") : QStringLiteral("info_disabled");
    else
        image = mIsInfoloaded ? QStringLiteral("info_sel_up") : QStringLiteral("info_up");
    // The checked face is the same picture: the button's own pressed look stays Qt's.
    QIcon icon = iconNamed(image);
    icon.addPixmap(QPixmap::fromImage(GetCGImageNamed(image)), QIcon::Normal, QIcon::On);
    mInfoButton->setIcon(icon);
    // A QIcon does not tell which picture it was made from, so the name is kept on the button as a
    // property.
    mInfoButton->setProperty("artwork", image);
    mInfoButton->setToolTip(platform::localized(mIsInfoloaded ? QStringLiteral("HIDE_INFO_TOOLTIP")
                                                              : QStringLiteral("SHOW_INFO_TOOLTIP")));
}

// Type 1 means cover flow and any other value the grid. Without mIsMain both buttons take their
// disabled pictures, whatever the type.
void RKMainUIController::updateBrowserViewButton(int type)
{
    // One test serves for both buttons, as they are created together before the first call from
    // buildBrowserViewButtons.
    if (!mThumbnailButton)
        return;
    const bool shown = mWindowLayout == kLibraryOnlyLayout;
    mThumbnailButton->setVisible(shown);
    mCoverFlowViewButton->setVisible(shown);
    QString grid, coverFlow;
    if (!mIsMain) {
        grid = QStringLiteral("thumbnail_dis");
        coverFlow = QStringLiteral("thumbnail_cover_dis");
    } else if (type == 1) {
        grid = QStringLiteral("thumbnail_up");
        coverFlow = QStringLiteral("thumbnail_cover_down");
    } else {
        grid = QStringLiteral("thumbnail_down");
        coverFlow = QStringLiteral("thumbnail_cover_up");
    }
    mThumbnailButton->setIcon(iconNamed(grid));
    mThumbnailButton->setProperty("artwork", grid);
    mCoverFlowViewButton->setIcon(iconNamed(coverFlow));
    mCoverFlowViewButton->setProperty("artwork", coverFlow);
}

// Redraws the pictures that depend on the layout, on mIsMain and on the window being active; call
// it after one of these has changed.
void RKMainUIController::updateWindowArtwork()
{
    setTagAndImageToViewToggleButtonForLayout(mWindowLayout);
    indicateThePresenceOfInfo();
    updateBrowserViewButton(mActiveBrowserController->browserViewType());
}

void RKMainUIController::setToolsPosition(int side)
{
    // Stored first, because arrangeToolsPosition reads the side from this field.
    mToolsPositionInWindowOption = side;
    arrangeToolsPosition();
}

void RKMainUIController::arrangeToolsPosition()
{
    // Any side but the left is the right, as the layouts place the palette.
    const bool right = mToolsPositionInWindowOption != 0;
    // The camera and the in-app browser keep the views as they are.
    if (mWindowLayout != kCameraLayout && mWindowLayout != kBrowserLayout)
        mMainUIView->arrange(mWindowLayout, mToolsPositionInWindowOption, mNeedsAnimation);
    auto *container = static_cast<QHBoxLayout *>(mContainerView->layout());
    // Taken out first so that the index below counts the other widgets alone: a palette on the
    // right puts the dock at 0, one on the left puts it at 1. Removing it from the layout neither
    // hides nor deletes it.
    container->removeWidget(mInfoDock);
    container->insertWidget(right ? 0 : 1, mInfoDock);
}
