#include "Engine/RKMarchingAntsBehavior.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKShapeObject.h"

#include <QTransform>

RKMarchingAntsBehavior::RKMarchingAntsBehavior(RKMarchingAntsBehaviorProtocol *dataSource)
    : mDataSource(dataSource)
{
}

RKMarchingAntsBehavior::~RKMarchingAntsBehavior()
{
    stopMarchingAntAnimation();
}

void RKMarchingAntsBehavior::startMarchingAntAnimation()
{
    // Qt's timers go on firing while a button is held or a menu is open: there is one event loop.
    mAnimationTimer = std::make_unique<QTimer>();
    mAnimationTimer->setInterval(kTickMilliseconds);
    QObject::connect(mAnimationTimer.get(), &QTimer::timeout, this, [this] { antAnimation(); });
    mAnimationTimer->start();
    mPhaseValue = 0.0;
}

void RKMarchingAntsBehavior::stopMarchingAntAnimation()
{
    if (!mAnimationTimer)
        return;
    mAnimationTimer->stop();
    mAnimationTimer.reset();
}

void RKMarchingAntsBehavior::drawMarchingAnts(platform::GraphicsContext &context)
{
    if (!isAnimating() || !mDataSource)
        return;
    for (const auto &object : mDataSource->getAnimatingObjects()) {
        if (object)
            object->drawMarchingAntsWithPhaseValue(mPhaseValue, context);
    }
}

double RKMarchingAntsBehavior::nextPhase(double phase, double zoomFactor)
{
    const QTransform unzoom = QTransform::fromScale(zoomFactor, zoomFactor).inverted();
    const double step = unzoom.map(QPointF(1, 1)).x();
    const double limit = unzoom.map(QPointF(8, 8)).x();
    phase += step;
    return phase >= limit ? 0.0 : phase;
}

double RKMarchingAntsBehavior::nextHelperPhase(double phase, double maxPhaseValue)
{
    phase += 1.0;
    return phase >= 2.0 * maxPhaseValue ? 0.0 : phase;
}

void RKMarchingAntsBehavior::antAnimation()
{
#ifdef RAVIK_HELPER_BUILD
    mPhaseValue = nextHelperPhase(mPhaseValue, mMaxPhaseValue);
#else
    mPhaseValue = nextPhase(mPhaseValue, mDataSource ? mDataSource->zoomFactor() : 1.0);
#endif
    if (!mDataSource)
        return;
    for (const auto &object : mDataSource->getAnimatingObjects()) {
        if (!object)
            continue;
        if (auto *shape = dynamic_cast<RKShapeObject *>(object.get()))
            shape->setPhaseValue(mPhaseValue);
        object->updateDirtyRect();
    }
}
