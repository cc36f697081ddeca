/*
 * Handles the commands that make, edit and duplicate smart collections, keeping the organizer and
 * the source list in step. New and edit pass this controller to the sheet's handler, and the
 * collectionDid methods then take the info on to the organizer. Duplicate calls the organizer
 * directly. Edit and duplicate do nothing unless isSmartCollectionSelected agrees and an organizer
 * is set.
 */
#include "Library/Views/RKLibraryViewController.h"

#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKOrganizeErrorHandler.h"
#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKOutlineView.h"
#include "Library/Views/RKSmartFolderHandler.h"
#include "Library/Views/RKSourceListModel.h"

// The smart collections' commands: new and edit through the sheet, and duplicate.

RKSmartFolderHandler *RKLibraryViewController::smartFolderHandler()
{
    if (!mSmartFolderHandler)
        mSmartFolderHandler = new RKSmartFolderHandler(this);
    return mSmartFolderHandler;
}

bool RKLibraryViewController::isSmartCollectionSelected() const
{
    const RKOutlineNode *node = selectedNode();
    // canDeleteNode adds the leaf test, so a section row does not count even if it carries the
    // smart type.
    return node && node->collectionType() == RKOutlineNode::kSmart && node->canDeleteNode();
}

void RKLibraryViewController::createSmartCollection()
{
    if (mLibraryView)
        mLibraryView->setFocus(Qt::OtherFocusReason);
    smartFolderHandler()->createSmartCollectionWithInfo({}, this);
}

void RKLibraryViewController::collectionDidCreatedWithInfo(const QVariantMap &info)
{
    if (!mOrganizer)
        return;
    // A copy, because the node and the key below are read from the record as it stands after the
    // organizer call.
    QVariantMap record = info;
    const int code = mOrganizer->createCollectionWithInfo(record);
    if (!RKOrganizeErrorHandler::isSuccess(code))
        putupError(code, kCreateError);
    else if (RKOutlineNode *node = createNodeWithInfo(record))
        selectItem(node);
    if (const QString key = record.value(kCollectionKey).toString(); !key.isEmpty())
        didUpdateCollectionList(key, true);
}

void RKLibraryViewController::editSmartCollection()
{
    if (!isSmartCollectionSelected() || !mOrganizer)
        return;
    QVariantMap info;
    mOrganizer->collectionInfo(info, selectedNode()->collectionKey());
    smartFolderHandler()->editSmartCollectionWithInfo(info, this);
}

void RKLibraryViewController::collectionDidEditedWithInfo(const QVariantMap &info)
{
    RKOutlineNode *node = selectedNode();
    if (!node || !mOrganizer)
        return;
    QVariantMap record = info;
    // Put over any key the info brings, so the organizer changes the collection of the selected
    // node.
    record.insert(kCollectionKey, node->collectionKey());
    const int code = mOrganizer->smartCollectionIsEditedWithInfo(record);
    if (!RKOrganizeErrorHandler::isSuccess(code)) {
        putupError(code, kRenameError);
        return;
    }
    // Only after the organizer accepted the edit: on failure the list keeps the old name.
    renameCollectionWithGivenName(node, record.value(kCollectionName).toString());
    // The selection stays; the browser shows the collection under its new rules.
    selectionDidChange();
}

void RKLibraryViewController::duplicateCollection()
{
    if (!isSmartCollectionSelected() || !mOrganizer)
        return;
    // Goes in with nothing but the source's key and is read afterwards as the copy's record: the
    // new node and the key announced at the end both come from it.
    QVariantMap record{{kCollectionKey, selectedNode()->collectionKey()}};
    const int code = mOrganizer->duplicateCollectionWithInfo(record);
    if (!RKOrganizeErrorHandler::isSuccess(code)) {
        putupError(code, kCreateError);
        return;
    }
    if (RKOutlineNode *copy = createNodeWithInfo(record)) {
        selectItem(copy);
        if (mLibraryView)
            mLibraryView->scrollTo(mModel->indexForNode(copy));
    }
    didUpdateCollectionList(record.value(kCollectionKey).toString(), true);
}

void RKLibraryViewController::cancel()
{
}
