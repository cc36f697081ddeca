#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKSprayObject.h"

#include <QList>

// The spray tool: a press places one picture; while dragging, every few drag events (fewer the higher the
// flow) a burst of one to four pictures is scattered around the pointer. The pictures of a drag are drawn by
// the tool until the button is let go, and then added to the document as one undo step.
class RKSprayCreator : public RKBaseCreator {
public:
    explicit RKSprayCreator(RKObjectCreatorDataSource *dataSource);
    ~RKSprayCreator() override;

    QString className() const override { return QStringLiteral("RKSprayCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &) override {}
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &) override {}
    void cleanUpDanglingObject() override;
    std::optional<QCursor> cursor() const override;
    bool needsSpaceDrag() override { return false; }

    // The cursor image and its hot spot of a spray type.
    static QString cursorImageNameForType(int type);
    static QPoint cursorHotSpotForType(int type);

    // The pictures sprayed in the drag going on, not yet in the document.
    const QList<std::shared_ptr<RKSprayObject>> &sprayObjects() const { return mSprayObjects; }
    int sprayFlowRate() const { return mSprayFlowRate; }
    // Every random choice of the tool and its pictures; the program's own generator unless set.
    void setRandomSource(RKSprayObject::RandomSource random) { mRandom = std::move(random); }

private:
    void createPendingObject();
    void addPendingObject();
    double random() const;

    std::shared_ptr<RKSprayObject> mPendingSpray;
    int mFlowTimer = 0;
    int mSprayFlowRate = 0;
    QString mSprayImageName;
    QList<std::shared_ptr<RKSprayObject>> mSprayObjects;
    RKSprayObject::RandomSource mRandom;
};
