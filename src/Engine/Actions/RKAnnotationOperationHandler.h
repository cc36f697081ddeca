#pragma once

#include "Engine/Actions/RKBaseAction.h"
#include "Engine/RKAnnotationsContainer.h"

#include <QPointF>

inline const QString kAnnotationOperationType = QStringLiteral("AnnotationOperationType");

// Tools that copy, cut, paste, delete and duplicate in their own way adopt this; every operation and
// every enabled test then goes to them.
class RKAnnotationOperationProtocol {
public:
    virtual ~RKAnnotationOperationProtocol() = default;
    virtual bool shouldCopyEnabled() const { return false; }
    virtual void copyItems() {}
    virtual bool shouldCutEnabled() const { return false; }
    virtual void cutItems() {}
    virtual bool shouldPasteEnabled() const { return false; }
    virtual void pasteItemsWithOffset(int) {}
    virtual bool shouldDeleteEnabled() const { return false; }
    virtual void deleteSelectedItems() {}
    virtual bool shouldDuplicateEnabled() const { return false; }
    virtual void duplicateSelectedItems() {}
};

// Copy, cut, paste, delete and duplicate of annotations through the in-app pasteboard; Copy also puts a
// picture of the copied annotations on the system clipboard. Repeated pastes cascade by 10 points.
class RKAnnotationOperationHandler : public RKBaseAction {
public:
    explicit RKAnnotationOperationHandler(RKObjectCreatorDataSource *dataSource);
    ~RKAnnotationOperationHandler() override;
    QString className() const override { return QStringLiteral("RKAnnotationOperationHandler"); }

    // "AnnotationOperationType": 0 copy, 1 cut, 2 delete, 3 duplicate, 4 paste.
    void executeActionWithInfo(const QVariantMap &info) override;
    bool shouldCopyEnabled(const QVariantMap &info) const;
    bool shouldCutEnabled(const QVariantMap &info) const;
    bool shouldPasteEnabled(const QVariantMap &info) const;
    bool shouldDeleteEnabled(const QVariantMap &info) const;
    bool shouldDuplicateEnabled(const QVariantMap &info) const;

    int pasteOffsetCounter() const { return mPasteOffsetCounter; }

private:
    RKAnnotationOperationProtocol *toolFor(const QVariantMap &info) const;
    void copySelectedItems(const QVariantMap &info);
    void cutSelectedItems(const QVariantMap &info);
    void deleteSelectedItems(const QVariantMap &info);
    void duplicateSelectedItems(const QVariantMap &info);
    void pasteSelectedItems(const QVariantMap &info);
    RKAnnotationList getObjectsToBeCopied() const;
    void pasteObjects(const RKAnnotationList &objects, int offset, bool select);
    void pasteImages(const QStringList &paths, bool select);
    void copySlectedObjectsToRavikPasteboard();
    void copySelectedObjectsToSystemClipboard();

    int mPasteOffsetCounter = 0;
    int mDocumentPasteOffsetCounter = 0;
};
