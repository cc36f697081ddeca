#pragma once

#include "Platform/Graphics/BezierPath.h"

// Smoothing of free-hand polylines into chains of cubic curves.

// A path of cubic curves through the source's points within the error (squared distance). Sources of at
// most two elements come back unchanged. Long or jittery strokes are fitted in runs that are joined end
// to end, so every stroke with two distinct points gives a path.
platform::BezierPath curveFitPath(const platform::BezierPath &source, double error);

// As curveFitPath, but a turn sharper than the angle limit (radians) ends one fitted run and starts the
// next, so corners stay corners. Curves of the source are kept as they are.
platform::BezierPath smartCurveFitPath(const platform::BezierPath &source, double error, double angleLimit);
