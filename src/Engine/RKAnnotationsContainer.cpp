/*
 * Holds the stacking order of a document's annotations and a second list of the selected ones, and
 * answers where the selection lies in the stack. Selecting and deselecting change both the
 * selection list and the state kept in the annotation itself. Moves in the stack are swaps of
 * neighbours, after which the annotations concerned update their dirty rectangles.
 */
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"

#include <algorithm>
#include <limits>

RKAnnotationsContainer::RKAnnotationsContainer(bool hasCanvas) : mHasCanvas(hasCanvas)
{
}

RKAnnotationsContainer::~RKAnnotationsContainer() = default;

std::shared_ptr<RKDrawableObject> RKAnnotationsContainer::objectAtIndex(qsizetype index) const
{
    if (index < 0 || index >= mAnnotations.size())
        return nullptr;
    return mAnnotations.at(index);
}

qsizetype RKAnnotationsContainer::indexOfObject(const std::shared_ptr<RKDrawableObject> &annotation) const
{
    return mAnnotations.indexOf(annotation);
}

bool RKAnnotationsContainer::containsObject(const std::shared_ptr<RKDrawableObject> &annotation) const
{
    return mAnnotations.contains(annotation);
}

std::shared_ptr<RKDrawableObject> RKAnnotationsContainer::lastObject() const
{
    return mAnnotations.isEmpty() ? nullptr : mAnnotations.last();
}

RKAnnotationList RKAnnotationsContainer::reverseObjectEnumerator() const
{
    RKAnnotationList reversed(mAnnotations.crbegin(), mAnnotations.crend());
    return reversed;
}

void RKAnnotationsContainer::addObject(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!annotation)
        return;
    mAnnotations.append(annotation);
    addPostProcessing(annotation);
}

void RKAnnotationsContainer::insertObject(const std::shared_ptr<RKDrawableObject> &annotation,
                                          qsizetype index)
{
    if (!annotation)
        return;
    // An index outside the list is pulled to the nearest end: with 3 annotations, 9 inserts at 3
    // and -1 at 0.
    mAnnotations.insert(std::clamp<qsizetype>(index, 0, mAnnotations.size()), annotation);
    addPostProcessing(annotation);
}

void RKAnnotationsContainer::addPostProcessing(const std::shared_ptr<RKDrawableObject> &)
{
}

void RKAnnotationsContainer::removeObject(const std::shared_ptr<RKDrawableObject> &annotation)
{
    // Takes out each occurrence, since addObject and insertObject do not refuse an annotation that
    // is already listed.
    mAnnotations.removeAll(annotation);
}

void RKAnnotationsContainer::removeObjectAtIndex(qsizetype index)
{
    if (index >= 0 && index < mAnnotations.size())
        mAnnotations.removeAt(index);
}

void RKAnnotationsContainer::removeAllAnnotations()
{
    mAnnotations.clear();
}

void RKAnnotationsContainer::removeSelectedAnnotations()
{
    mSelectedObjects.clear();
}

void RKAnnotationsContainer::refreshAnnotations(const RKAnnotationList &annotations)
{
    for (const auto &annotation : annotations) {
        if (annotation)
            annotation->updateDirtyRect();
    }
}

void RKAnnotationsContainer::wipeAnnotations()
{
    // The copy keeps the annotations alive and reachable after both lists are emptied. They
    // refresh last, when the container no longer holds them.
    const RKAnnotationList wiped = mAnnotations;
    mAnnotations.clear();
    mSelectedObjects.clear();
    refreshAnnotations(wiped);
}

bool RKAnnotationsContainer::isCanvas(const std::shared_ptr<RKDrawableObject> &annotation) const
{
    // Only the canvas's own class is the canvas for selection.
    return annotation && RKAnnotationRegistry::ownCapabilitiesOf(*annotation).isCanvas;
}

bool RKAnnotationsContainer::isKindOfCanvas(const std::shared_ptr<RKDrawableObject> &annotation) const
{
    return annotation && RKAnnotationRegistry::capabilitiesOf(*annotation).isCanvas;
}

void RKAnnotationsContainer::sortByZOrder(RKAnnotationList &annotations) const
{
    // Ordered by list index, with annotations outside the list last. Equal ranks must compare equal for
    // the sort to be well defined, and the stable sort keeps such annotations in their order.
    auto rank = [this](const std::shared_ptr<RKDrawableObject> &annotation) {
        // Each comparison makes two linear searches, so the cost grows with the length of the
        // whole list as well as with that of the list being sorted.
        const qsizetype index = mAnnotations.indexOf(annotation);
        return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
    };
    std::stable_sort(annotations.begin(), annotations.end(),
                     [&rank](const auto &a, const auto &b) { return rank(a) < rank(b); });
}

void RKAnnotationsContainer::addToSelection(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!annotation)
        return;
    // Selecting the canvas drops the whole selection. Selecting anything else drops a selected
    // canvas, which is looked for at index 0 only.
    if (isCanvas(annotation)) {
        removeSelectionOfAnnotations(mSelectedObjects);
    } else if (!mAnnotations.isEmpty() && isCanvas(mAnnotations.first()) &&
               mAnnotations.first()->selectionState()) {
        removeSelection(mAnnotations.first());
    }
    // When a second annotation joins, the one that was selected alone has its knob set back to 0.
    if (mSelectedObjects.size() == 1)
        mSelectedObjects.first()->changeSelectionKnobTo(0);
    mSelectedObjects.append(annotation);
    sortByZOrder(mSelectedObjects);
    annotation->setSelectionState(true);
}

void RKAnnotationsContainer::removeSelection(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!annotation || !mSelectedObjects.contains(annotation))
        return;
    annotation->changeSelectionKnobTo(0);
    annotation->setSelectionState(false);
    mSelectedObjects.removeAll(annotation);
}

// The list is taken by value because callers pass mSelectedObjects itself, which the second loop
// shrinks while the argument is being walked.
void RKAnnotationsContainer::removeSelectionOfAnnotations(RKAnnotationList annotations)
{
    for (const auto &annotation : annotations) {
        if (!annotation)
            continue;
        annotation->setSelectionState(false);
        annotation->changeSelectionKnobTo(0);
    }
    for (const auto &annotation : annotations)
        mSelectedObjects.removeAll(annotation);
}

// A null annotation just clears the selection, because addToSelection ignores it.
void RKAnnotationsContainer::setSelectedObject(const std::shared_ptr<RKDrawableObject> &annotation)
{
    removeSelectionOfAnnotations(mSelectedObjects);
    addToSelection(annotation);
}

// Both indices must lie in the list; frontObject and backObject check this before they call.
void RKAnnotationsContainer::exchange(qsizetype first, qsizetype second)
{
    mAnnotations.swapItemsAt(first, second);
    mAnnotations.at(first)->updateDirtyRect();
    mAnnotations.at(second)->updateDirtyRect();
}

void RKAnnotationsContainer::frontObject(const std::shared_ptr<RKDrawableObject> &annotation)
{
    const qsizetype index = indexOfObject(annotation);
    if (index >= 0 && index < mAnnotations.size() - 1)
        exchange(index, index + 1);
}

void RKAnnotationsContainer::backObject(const std::shared_ptr<RKDrawableObject> &annotation)
{
    // Nothing ever moves to index 0, so the canvas stays at the back.
    const qsizetype index = indexOfObject(annotation);
    // Index 2 is the lowest that still moves, as 2 - 1 > 0 holds. Index 1, index 0 and the -1 of
    // an absent annotation all fail the test.
    if (index - 1 > 0)
        exchange(index, index - 1);
}

void RKAnnotationsContainer::frontAnnotations(const RKAnnotationList &annotations)
{
    // Expects back-to-front order and starts with the frontmost, so neighbours do not swap with
    // each other. In canvas, A, B, X, moving B and then A gives canvas, X, A, B; moving A first
    // would swap the two and then swap them back.
    for (auto it = annotations.crbegin(); it != annotations.crend(); ++it)
        frontObject(*it);
}

void RKAnnotationsContainer::backAnnotations(const RKAnnotationList &annotations)
{
    for (const auto &annotation : annotations)
        backObject(annotation);
}

bool RKAnnotationsContainer::setOrder(const RKAnnotationList &order)
{
    if (order.size() != mAnnotations.size())
        return false;
    for (const auto &annotation : order)
        if (!mAnnotations.contains(annotation))
            return false;
    // The checks come before this assignment, so a refused order leaves the list untouched.
    mAnnotations = order;
    refreshAnnotations(mAnnotations);
    return true;
}

bool RKAnnotationsContainer::isSelectedAnnotationAtTop() const
{
    if (mSelectedObjects.isEmpty() || mAnnotations.isEmpty())
        return false;
    // The selection is sorted by z-order, so its last entry is the frontmost one and stands for a
    // selection of several.
    const auto &last = mSelectedObjects.last();
    if (last != mAnnotations.last())
        return false;
    return !mHasCanvas || !isKindOfCanvas(last);
}

bool RKAnnotationsContainer::isSelectedAnnotationAtBottom() const
{
    if (mSelectedObjects.isEmpty() || mAnnotations.size() < 2)
        return false;
    const auto &first = mSelectedObjects.first();
    if (!mHasCanvas)
        return first == mAnnotations.first();
    // Above a base image the lowest place an annotation can take is index 2.
    if (mAnnotations.at(1)->imageType() == kBaseImageType && mAnnotations.size() >= 3 &&
        first == mAnnotations.at(2))
        return !isKindOfCanvas(first);
    // Index 1 counts as the bottom even when a base image lies there, so a selected base image is
    // at the bottom too, unless it is a kind of canvas.
    return first == mAnnotations.at(1) && !isKindOfCanvas(first);
}
