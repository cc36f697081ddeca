#pragma once

#include "Engine/RKAnnotationsContainer.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace platform {
class GraphicsContext;
}

// What marching ants ask of the one who shows them: the objects whose outlines march, and the zoom the
// outlines are seen at.
class RKMarchingAntsBehaviorProtocol {
public:
    virtual ~RKMarchingAntsBehaviorProtocol() = default;
    virtual RKAnnotationList getAnimatingObjects() const = 0;
    virtual double zoomFactor() const { return 1.0; }
};

// Marching ants: a repeating timer advances the dash phase of the animated objects' outlines and has
// them redraw, one screen point every 0.06 s, repeating every eight screen points at any zoom. The
// helper, which has no zoom, counts whole steps up to twice the maximum phase instead.
class RKMarchingAntsBehavior : public QObject {
public:
    static constexpr int kTickMilliseconds = 60;

    explicit RKMarchingAntsBehavior(RKMarchingAntsBehaviorProtocol *dataSource);
    ~RKMarchingAntsBehavior() override;

    bool isAnimating() const { return mAnimationTimer != nullptr; }
    // Callers start it only when it is not animating; the phase starts again at 0.
    void startMarchingAntAnimation();
    void stopMarchingAntAnimation();
    // Each animated object draws its outline with the current phase; nothing while stopped.
    void drawMarchingAnts(platform::GraphicsContext &context);
    // One tick.
    void antAnimation();

    double animationPhaseValue() const { return mPhaseValue; }
    double maxPhaseValue() const { return mMaxPhaseValue; }
    void setMaxPhaseValue(double value) { mMaxPhaseValue = value; }

    // The phase after one tick: the editor's by screen points at the zoom, the helper's by whole steps.
    static double nextPhase(double phase, double zoomFactor);
    static double nextHelperPhase(double phase, double maxPhaseValue);

private:
    RKMarchingAntsBehaviorProtocol *mDataSource = nullptr;
    std::unique_ptr<QTimer> mAnimationTimer;
    double mPhaseValue = 0.0;
    double mMaxPhaseValue = 4.0;
};
