#pragma once

#include <QList>
#include <memory>

class RKDrawableObject;

using RKAnnotationList = QList<std::shared_ptr<RKDrawableObject>>;

// A document's annotations in z-order, back (index 0, the canvas) to front, and its selection, which
// is kept in the same order. List operations never touch the selection; removing a selected annotation
// from the list leaves it selected until the caller deselects it.
class RKAnnotationsContainer {
public:
    // The helper application's containers hold no canvas and test top and bottom without one.
    explicit RKAnnotationsContainer(bool hasCanvas = true);
    virtual ~RKAnnotationsContainer();
    RKAnnotationsContainer(const RKAnnotationsContainer &) = delete;
    RKAnnotationsContainer &operator=(const RKAnnotationsContainer &) = delete;

    qsizetype count() const { return mAnnotations.size(); }
    std::shared_ptr<RKDrawableObject> objectAtIndex(qsizetype index) const;
    // -1 when absent.
    qsizetype indexOfObject(const std::shared_ptr<RKDrawableObject> &annotation) const;
    bool containsObject(const std::shared_ptr<RKDrawableObject> &annotation) const;
    std::shared_ptr<RKDrawableObject> lastObject() const;
    const RKAnnotationList &annotations() const { return mAnnotations; }
    // Snapshots, safe to walk while the list changes: back to front, and front to back.
    RKAnnotationList objectEnumerator() const { return mAnnotations; }
    RKAnnotationList reverseObjectEnumerator() const;

    void addObject(const std::shared_ptr<RKDrawableObject> &annotation);
    void insertObject(const std::shared_ptr<RKDrawableObject> &annotation, qsizetype index);
    void removeObject(const std::shared_ptr<RKDrawableObject> &annotation);
    void removeObjectAtIndex(qsizetype index);
    void removeAllAnnotations();
    // Empties the selection list; the annotations keep their selection states.
    void removeSelectedAnnotations();
    void refreshAnnotations(const RKAnnotationList &annotations);
    // Empties list and selection, then has the former annotations redraw their vacated areas.
    void wipeAnnotations();

    const RKAnnotationList &selectedObjects() const { return mSelectedObjects; }
    RKAnnotationList selectedAnnotionEnumerator() const { return mSelectedObjects; }
    bool isCanvas(const std::shared_ptr<RKDrawableObject> &annotation) const;
    // Callers add only annotations that are not selected. The canvas is never selected together with
    // other annotations.
    void addToSelection(const std::shared_ptr<RKDrawableObject> &annotation);
    void removeSelection(const std::shared_ptr<RKDrawableObject> &annotation);
    void setSelectedObject(const std::shared_ptr<RKDrawableObject> &annotation);
    void removeSelectionOfAnnotations(RKAnnotationList annotations);

    // One step forward or backward in the z-order; the canvas and index 1 never move backward.
    void frontObject(const std::shared_ptr<RKDrawableObject> &annotation);
    void backObject(const std::shared_ptr<RKDrawableObject> &annotation);
    void frontAnnotations(const RKAnnotationList &annotations);
    void backAnnotations(const RKAnnotationList &annotations);
    // Puts the annotations in the order given; refused unless it holds the same annotations.
    bool setOrder(const RKAnnotationList &order);
    bool isSelectedAnnotationAtTop() const;
    bool isSelectedAnnotationAtBottom() const;

    // Orders annotations as the list does; annotations not in the list go last, in their order.
    void sortByZOrder(RKAnnotationList &annotations) const;

protected:
    // Work every addition needs; nothing yet.
    virtual void addPostProcessing(const std::shared_ptr<RKDrawableObject> &annotation);

private:
    bool isKindOfCanvas(const std::shared_ptr<RKDrawableObject> &annotation) const;
    void exchange(qsizetype first, qsizetype second);

    RKAnnotationList mAnnotations;
    RKAnnotationList mSelectedObjects;
    bool mHasCanvas = true;
};
