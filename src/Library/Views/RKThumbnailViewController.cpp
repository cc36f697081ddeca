#include "Library/Views/RKThumbnailViewController.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKThumbnailCellDelegate.h"
#include "Library/Views/RKThumbnailLoader.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/RKActivationWatcher.h"
#include "UI/RKActiveWindow.h"
#include "UI/RKImageButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kSliderSteps = 1000;
} // namespace

RKThumbnailViewController::RKThumbnailViewController(RKOrganizerHandler *organizer, QObject *parent)
    : RKBrowserViewController(organizer, parent), mLoader(new RKThumbnailLoader(this))
{
    connect(mLoader, &RKThumbnailLoader::thumbnailReady, mModel, &RKBrowserModel::documentChanged);
}

RKThumbnailViewController::~RKThumbnailViewController()
{
    delete mView;
}

QWidget *RKThumbnailViewController::view()
{
    if (mView)
        return mView;
    mView = new QWidget;
    mView->setObjectName(QStringLiteral("libraryBrowser"));
    auto *layout = new QVBoxLayout(mView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mThumbnailBrowser = new RKIKBrowserview(mModel, mLoader, mView);
    mThumbnailBrowser->setSelectionModel(mSelection);
    mThumbnailBrowser->setFileDropHandler([this](const QStringList &paths) { return setData(paths); });
    layout->addWidget(mThumbnailBrowser, 1);

    auto *bar = new QWidget(mView);
    bar->setObjectName(QStringLiteral("libraryBrowserBar"));
    auto *controls = new QHBoxLayout(bar);
    controls->setContentsMargins(6, 2, 6, 2);
    mPin = new RKImageButton(bar);
    mPin->setObjectName(QStringLiteral("pinButton"));
    new RKActivationWatcher(mPin, [this] { updatePinButton(); });
    mFileCount = new QLabel(bar);
    mFileCount->setObjectName(QStringLiteral("fileCount"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPointSizeF(11);
    mFileCount->setFont(small);
    mZoomControls = new QWidget(bar);
    auto *zoom = new QHBoxLayout(mZoomControls);
    zoom->setContentsMargins(0, 0, 0, 0);
    auto *smallest = new QToolButton(mZoomControls);
    smallest->setText(QStringLiteral("-"));
    smallest->setAutoRaise(true);
    auto *largest = new QToolButton(mZoomControls);
    largest->setText(QStringLiteral("+"));
    largest->setAutoRaise(true);
    mZoomSlider = new QSlider(Qt::Horizontal, mZoomControls);
    mZoomSlider->setRange(0, kSliderSteps);
    mZoomSlider->setMaximumWidth(120);
    zoom->addWidget(smallest);
    zoom->addWidget(mZoomSlider);
    zoom->addWidget(largest);
    controls->addWidget(mPin);
    controls->addWidget(mFileCount, 1, Qt::AlignCenter);
    controls->addWidget(mZoomControls);
    layout->addWidget(bar);

    connect(mThumbnailBrowser, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { cellWasDoubleClickedAtIndex(index.row()); });
    connect(mThumbnailBrowser, &RKIKBrowserview::deleteRequested, this,
            [this](bool option) { deleteSelectedItems(option); });
    connect(mThumbnailBrowser, &RKIKBrowserview::contextMenuRequested, this,
            [this](const QPoint &position, int row) {
                if (QMenu *menu = contextMenu(contextMenuFor(row)))
                    menu->popup(position);
            });
    connect(mThumbnailBrowser->cellDelegate(), &RKThumbnailCellDelegate::titleDidChange, this,
            [this](int, const QString &title) { titleDidChangeTo(title); });
    // The program moves the slider only with its signals blocked: a change here is the user's.
    connect(mZoomSlider, &QSlider::valueChanged, this, [this](int value) {
        mIsZoomed = true;
        setZoomFactor(double(value) / kSliderSteps);
    });
    const auto zoomButton = [this](double zoom) {
        mIsZoomed = true;
        setZoomFactor(zoom);
        const QSignalBlocker blocker(mZoomSlider);
        mZoomSlider->setValue(int(zoom * kSliderSteps));
    };
    connect(smallest, &QToolButton::clicked, this, [zoomButton] { zoomButton(0.0); });
    connect(largest, &QToolButton::clicked, this, [zoomButton] { zoomButton(1.0); });
    connect(mPin, &QAbstractButton::clicked, this, [this] {
        const int tag = pinButtonTag();
        updatePinWithState(tag);
        if (tag == kUnpinState) {
            const QList<int> rows = selectionIndexes();
            if (!rows.isEmpty())
                setActiveDocument(documentAtIndex(rows.first()));
            else
                RKEngine::sharedEngine()->setActiveDocument(nullptr);
            platform::NotificationCenter::defaultCenter().post(kDocumentUnPinningDidEndNotification);
        }
        if (mainUIController())
            mainUIController()->validatePropertyBar();
    });
    connect(this, &RKBrowserViewController::fileCountChanged, mFileCount, &QLabel::setText);
    connect(this, &RKBrowserViewController::pinStateChanged, this, [this] { updatePinButton(); });
    mFileCount->setText(fileCountText());
    updatePinButton();
    updateZoomValue();
    return mView;
}

QWidget *RKThumbnailViewController::browserView() const
{
    return mThumbnailBrowser;
}

bool RKThumbnailViewController::isSameItemSelected() const
{
    return mThumbnailBrowser && mThumbnailBrowser->isSameItemSelected();
}

void RKThumbnailViewController::selectItems(const QList<int> &rows)
{
    RKBrowserViewController::selectItems(rows);
}

void RKThumbnailViewController::scrollIndexToVisible()
{
    const QList<int> rows = selectionIndexes();
    if (!mThumbnailBrowser || rows.isEmpty())
        return;
    mThumbnailBrowser->scrollTo(mModel->index(rows.first()), QAbstractItemView::EnsureVisible);
}

void RKThumbnailViewController::loadBrowser()
{
    RKBrowserViewController::loadBrowser();
    auto &center = platform::NotificationCenter::defaultCenter();
    QPointer<RKThumbnailViewController> self(this);
    const auto update = [self](const platform::Notification &notification) {
        platform::onMainThread([self, notification] {
            if (self)
                self->updateBrowserView(notification);
        });
    };
    for (const QString &name : {kUndogroupDidClose, kTextFinishedEdit, kFlattenDidEndNotification})
        center.addObserver(name, nullptr, update, this);
    center.addObserver(
        kSelectionNeedsToBeChanged, nullptr,
        [self](const platform::Notification &) {
            platform::onMainThread([self] {
                if (self && !self->documentPinned())
                    self->selectionDidChange();
            });
        },
        this);
    mIsZoomed = false;
    updatePinButton();
}

void RKThumbnailViewController::unloadBrowser()
{
    RKBrowserViewController::unloadBrowser();
}

void RKThumbnailViewController::updateBrowserView(const platform::Notification &)
{
    // Only the edited document's cell changes: its thumbnail version moved, so its cell reads anew.
    if (const auto active = RKEngine::sharedEngine()->getActiveDocument())
        mModel->documentChanged(active->documentKey());
}

void RKThumbnailViewController::setZoomFactor(double zoom)
{
    if (mThumbnailBrowser)
        mThumbnailBrowser->setZoomValue(float(zoom));
}

double RKThumbnailViewController::zoomFactor() const
{
    return mThumbnailBrowser ? mThumbnailBrowser->zoomValue() : 0.0;
}

void RKThumbnailViewController::updateZoomValue()
{
    const int layout =
        mainUIController() ? mainUIController()->currentWindowLayout() : kEditorWithToolsAndLibraryLayout;
    if (layout == kEditorWithToolsAndLibraryLayout) {
        setZoomFactor(kTrayZoom);
    } else if (layout == kLibraryOnlyLayout) {
        if (mIsZoomed) {
            setZoomFactor(double(mZoomSlider->value()) / kSliderSteps);
        } else if (mZoomSlider) {
            const QSignalBlocker blocker(mZoomSlider);
            mZoomSlider->setValue(int(zoomFactor() * kSliderSteps));
        }
        setHiddenZoomControls(false);
    }
}

void RKThumbnailViewController::setHiddenZoomControls(bool hidden)
{
    if (mZoomControls)
        mZoomControls->setHidden(hidden);
}

void RKThumbnailViewController::titleDidChangeTo(const QString &title)
{
    if (isEditable() && mainUIController())
        mainUIController()->editTitleOfDocumentTo(title);
}

void RKThumbnailViewController::updatePinButton()
{
    if (!mPin)
        return;
    // The pictures offer what a click does: pin while nothing is pinned, unpin while a document is.
    const QString offered = documentPinned() ? QStringLiteral("unpinned") : QStringLiteral("pinned");
    if (mPin->window()->isVisible() && !RKActiveWindow::isKey(mPin))
        mPin->setImageNames(offered + QStringLiteral("_disabled"), {});
    else
        mPin->setImageNames(offered + QStringLiteral("_up"), offered + QStringLiteral("_down"));
}

void RKThumbnailViewController::selectAll()
{
    if (mThumbnailBrowser)
        mThumbnailBrowser->selectAll();
}

void RKThumbnailViewController::invertSelection()
{
    if (mThumbnailBrowser)
        mThumbnailBrowser->invertSelection();
}

bool RKThumbnailViewController::canInvertSelection() const
{
    return numberOfDocuments() > 0 && int(selectionIndexes().size()) < numberOfDocuments();
}

void RKThumbnailViewController::setContextMenu(ContextMenu which, QMenu *menu)
{
    mContextMenus[which] = menu;
}

QMenu *RKThumbnailViewController::contextMenu(ContextMenu which) const
{
    const auto found = mContextMenus.find(which);
    return found == mContextMenus.end() ? nullptr : found->second.data();
}

RKThumbnailViewController::ContextMenu RKThumbnailViewController::contextMenuFor(int row) const
{
    if (isTrashShown())
        return ContextMenu::Trash;
    if (row < 0)
        return numberOfDocuments() > 0 ? ContextMenu::Background : ContextMenu::EmptyBackground;
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    return active && active->documentMediaType() == kDocumentMediaTypeMovie ? ContextMenu::MovieCell
                                                                            : ContextMenu::ImageCell;
}
