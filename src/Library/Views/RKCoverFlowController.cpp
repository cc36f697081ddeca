/*
 * Adapts the shared browser logic to a view that shows one selected document at a time. The view
 * is built on first request over the base class's model and selection, and its drops, double
 * clicks and delete keys are routed back into the base class. Row lists are cut down to their
 * first entry in both directions.
 */
#include "Library/Views/RKCoverFlowController.h"

#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKIKImageFlowView.h"

RKCoverFlowController::RKCoverFlowController(RKOrganizerHandler *organizer, RKThumbnailLoader *loader,
                                             QObject *parent)
    : RKBrowserViewController(organizer, parent), mLoader(loader)
{
}

RKCoverFlowController::~RKCoverFlowController()
{
    // The guarded pointer is already null if the widget that owned the view destroyed it first,
    // and deleting null does nothing.
    delete mImageFlowView;
}

QWidget *RKCoverFlowController::view()
{
    if (mImageFlowView)
        return mImageFlowView;
    mImageFlowView = new RKIKImageFlowView(mModel, mLoader);
    mImageFlowView->setSelectionModel(mSelection);
    mImageFlowView->setFileDropHandler([this](const QStringList &paths) { return setData(paths); });
    connect(mImageFlowView, &RKIKImageFlowView::doubleClicked, this,
            [this](int row) { cellWasDoubleClickedAtIndex(row); });
    connect(mImageFlowView, &RKIKImageFlowView::deleteRequested, this,
            [this](bool option) { removeSelectedItems(option); });
    return mImageFlowView;
}

QWidget *RKCoverFlowController::browserView() const
{
    return mImageFlowView;
}

QList<int> RKCoverFlowController::selectionIndexes() const
{
    // The base answers in ascending order, so of several rows selected in the shared selection the
    // topmost one counts.
    const QList<int> rows = RKBrowserViewController::selectionIndexes();
    return rows.isEmpty() ? rows : QList<int>{rows.first()};
}

void RKCoverFlowController::selectItems(const QList<int> &rows)
{
    RKBrowserViewController::selectItems(rows.isEmpty() ? rows : QList<int>{rows.first()});
}

void RKCoverFlowController::reloadData()
{
    RKBrowserViewController::reloadData();
    // Until view() has been called there is nothing to repaint.
    if (mImageFlowView)
        mImageFlowView->update();
}

void RKCoverFlowController::removeSelectedItems(bool option)
{
    if (numberOfDocuments() == 0)
        return;
    deleteItemsAtIndexes(selectionIndexes(), option);
    // Counted again after the deletion: with no document left there is none to select, and only
    // the notification goes out.
    if (numberOfDocuments() == 0)
        postSelectionDidChangeNotification();
    else
        selectionDidChange();
}

RKIKImageFlowView *RKCoverFlowController::imageFlowView() const
{
    return mImageFlowView;
}
