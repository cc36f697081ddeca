#include "Engine/RKAnnotationsContainer.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class FakeAnnotation : public RKDrawableObject {
public:
    explicit FakeAnnotation(QString name, QString className = QStringLiteral("RKShapeObject"),
                            QStringList kinds = {})
        : mName(std::move(name)), mClassName(std::move(className)), mKinds(std::move(kinds))
    {
    }
    QString className() const override { return mClassName; }
    bool isKindOfClass(const QString &name) const override
    {
        return name == mClassName || mKinds.contains(name) || RKDrawableObject::isKindOfClass(name);
    }
    void changeSelectionKnobTo(int32_t kind) override { knobKind = kind; }
    void updateDirtyRect() override
    {
        ++dirtyCount;
        if (container)
            countWhenDirtied = container->count();
        RKDrawableObject::updateDirtyRect();
    }
    std::optional<int32_t> imageType() const override { return mImageType; }

    QString mName;
    QString mClassName;
    QStringList mKinds;
    std::optional<int32_t> mImageType;
    int32_t knobKind = -1;
    int dirtyCount = 0;
    const RKAnnotationsContainer *container = nullptr;
    qsizetype countWhenDirtied = -1;
};

using Fake = std::shared_ptr<FakeAnnotation>;

Fake annotation(const QString &name)
{
    return std::make_shared<FakeAnnotation>(name);
}
Fake canvas()
{
    return std::make_shared<FakeAnnotation>(QStringLiteral("canvas"), QStringLiteral("RKCanvasObject"));
}
Fake baseImage()
{
    auto image = std::make_shared<FakeAnnotation>(QStringLiteral("image"), QStringLiteral("RKImageObject"));
    image->mImageType = 0;
    return image;
}

QStringList names(const RKAnnotationList &list)
{
    QStringList result;
    for (const auto &item : list)
        result.append(static_cast<FakeAnnotation *>(item.get())->mName);
    return result;
}

void fill(RKAnnotationsContainer &container, const std::vector<Fake> &items)
{
    for (const auto &item : items)
        container.addObject(item);
}

TEST(RKAnnotationsContainerTest, BlockMovesForwardExceptWhenAlreadyInFront)
{
    RKAnnotationsContainer container;
    auto a = annotation("A"), b = annotation("B"), c = annotation("C");
    fill(container, {canvas(), baseImage(), a, b, c});
    container.addToSelection(b);
    container.addToSelection(c);
    container.frontAnnotations(container.selectedObjects());
    EXPECT_EQ(names(container.annotations()), (QStringList{"canvas", "image", "A", "C", "B"}));

    RKAnnotationsContainer other;
    auto x = annotation("X"), y = annotation("Y"), z = annotation("Z");
    fill(other, {canvas(), x, y, z});
    other.addToSelection(x);
    other.addToSelection(y);
    other.frontAnnotations(other.selectedObjects());
    EXPECT_EQ(names(other.annotations()), (QStringList{"canvas", "Z", "X", "Y"}));
    EXPECT_EQ(z->dirtyCount, 2);
}

TEST(RKAnnotationsContainerTest, BackwardStopsAboveTheCanvas)
{
    struct Case {
        bool withImage;
        qsizetype indexAfterBack;
        bool atBottomBefore;
    };
    for (const Case &test : {Case{false, 1, true}, Case{true, 1, true}}) {
        RKAnnotationsContainer container;
        auto a = annotation("A");
        if (test.withImage)
            fill(container, {canvas(), baseImage(), a});
        else
            fill(container, {canvas(), a, annotation("B")});
        container.addToSelection(a);
        EXPECT_EQ(container.isSelectedAnnotationAtBottom(), test.atBottomBefore) << test.withImage;
        container.backObject(a);
        EXPECT_EQ(container.indexOfObject(a), test.indexAfterBack) << test.withImage;
        container.backObject(a);
        EXPECT_EQ(container.indexOfObject(a), 1) << test.withImage;
    }
}

TEST(RKAnnotationsContainerTest, TopAndBottomTests)
{
    RKAnnotationsContainer container;
    auto c = canvas(), a = annotation("A"), b = annotation("B");
    fill(container, {c, a, b});
    EXPECT_FALSE(container.isSelectedAnnotationAtTop());
    EXPECT_FALSE(container.isSelectedAnnotationAtBottom());
    container.setSelectedObject(b);
    EXPECT_TRUE(container.isSelectedAnnotationAtTop());
    EXPECT_FALSE(container.isSelectedAnnotationAtBottom());
    container.setSelectedObject(c);
    EXPECT_FALSE(container.isSelectedAnnotationAtBottom());

    // A kind of canvas in front is not "at the top", though only the exact class is the canvas for
    // selection.
    auto special =
        std::make_shared<FakeAnnotation>("special", "RKSpecialCanvas", QStringList{"RKCanvasObject"});
    container.addObject(special);
    EXPECT_FALSE(container.isCanvas(special));
    container.setSelectedObject(special);
    EXPECT_FALSE(container.isSelectedAnnotationAtTop());
}

TEST(RKAnnotationsContainerTest, CanvasIsNeverSelectedWithOthers)
{
    RKAnnotationsContainer container;
    auto c = canvas(), a = annotation("A"), b = annotation("B");
    fill(container, {c, a, b});
    container.addToSelection(a);
    container.addToSelection(b);
    a->knobKind = b->knobKind = 2;
    container.addToSelection(c);
    EXPECT_EQ(names(container.selectedObjects()), QStringList{"canvas"});
    for (const auto &item : {a, b}) {
        EXPECT_FALSE(item->selectionState());
        EXPECT_EQ(item->knobKind, 0);
    }
    container.addToSelection(a);
    EXPECT_EQ(names(container.selectedObjects()), QStringList{"A"});
    EXPECT_FALSE(c->selectionState());
    EXPECT_TRUE(a->selectionState());
}

TEST(RKAnnotationsContainerTest, SelectionKeepsZOrderAndResetsLoneKnobs)
{
    RKAnnotationsContainer container;
    auto a = annotation("A"), b = annotation("B"), c = annotation("C");
    fill(container, {canvas(), a, b, c});
    container.addToSelection(c);
    c->knobKind = 1;
    container.addToSelection(a);
    EXPECT_EQ(names(container.selectedObjects()), (QStringList{"A", "C"}));
    EXPECT_EQ(c->knobKind, 0);

    container.removeSelection(c);
    EXPECT_EQ(names(container.selectedObjects()), QStringList{"A"});
    EXPECT_FALSE(c->selectionState());
    // Removing what is not selected, or nothing, changes nothing.
    b->knobKind = 2;
    container.removeSelection(b);
    container.removeSelection(nullptr);
    container.addToSelection(nullptr);
    EXPECT_EQ(b->knobKind, 2);
    EXPECT_EQ(names(container.selectedObjects()), QStringList{"A"});
}

TEST(RKAnnotationsContainerTest, SortIsAStrictOrderWithOutsidersLast)
{
    RKAnnotationsContainer container;
    std::vector<Fake> items;
    for (int i = 0; i < 200; ++i)
        items.push_back(annotation(QString::number(i)));
    fill(container, items);

    RKAnnotationList shuffled(items.begin(), items.end());
    auto outsiderA = annotation("outA"), outsiderB = annotation("outB");
    shuffled.append(outsiderA);
    shuffled.append(items[5]);
    shuffled.append(outsiderB);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // The outsiders rank equal; keep them in a known order before sorting.
    shuffled.removeAll(outsiderA);
    shuffled.removeAll(outsiderB);
    shuffled.append(outsiderA);
    shuffled.insert(3, outsiderB);

    container.sortByZOrder(shuffled);
    for (qsizetype i = 1; i + 2 < shuffled.size(); ++i)
        EXPECT_LE(container.indexOfObject(shuffled[i - 1]), container.indexOfObject(shuffled[i]));
    EXPECT_EQ(shuffled[shuffled.size() - 2], outsiderB);
    EXPECT_EQ(shuffled.last(), outsiderA);
}

TEST(RKAnnotationsContainerTest, WipeRedrawsAfterTheListIsEmpty)
{
    RKAnnotationsContainer container;
    std::vector<Fake> items = {annotation("A"), annotation("B"), annotation("C")};
    fill(container, items);
    container.addToSelection(items[1]);
    for (const auto &item : items)
        item->container = &container;
    container.wipeAnnotations();
    EXPECT_EQ(container.count(), 0);
    EXPECT_TRUE(container.selectedObjects().isEmpty());
    for (const auto &item : items) {
        EXPECT_EQ(item->dirtyCount, 1);
        EXPECT_EQ(item->countWhenDirtied, 0);
    }
}

TEST(RKAnnotationsContainerTest, ListOperationsLeaveTheSelectionAlone)
{
    RKAnnotationsContainer container;
    auto a = annotation("A"), b = annotation("B");
    fill(container, {a});
    container.insertObject(b, 0);
    EXPECT_EQ(names(container.annotations()), (QStringList{"B", "A"}));
    EXPECT_EQ(names(container.reverseObjectEnumerator()), (QStringList{"A", "B"}));
    container.addToSelection(a);
    container.removeObject(a);
    EXPECT_EQ(names(container.selectedObjects()), QStringList{"A"});
    EXPECT_EQ(container.indexOfObject(a), -1);
    container.frontObject(a); // not in the list: nothing
    container.backObject(a);
    EXPECT_EQ(container.count(), 1);
    container.removeSelectedAnnotations();
    EXPECT_TRUE(container.selectedObjects().isEmpty());
    EXPECT_TRUE(a->selectionState());
}

TEST(RKAnnotationsContainerTest, HelperContainerKnowsNoCanvas)
{
    RKAnnotationsContainer container(false);
    auto a = annotation("A"), b = annotation("B");
    fill(container, {a, b});
    container.addToSelection(a);
    EXPECT_TRUE(container.isSelectedAnnotationAtBottom());
    EXPECT_FALSE(container.isSelectedAnnotationAtTop());
    container.setSelectedObject(b);
    EXPECT_TRUE(container.isSelectedAnnotationAtTop());
    EXPECT_FALSE(container.isSelectedAnnotationAtBottom());
}

} // namespace
