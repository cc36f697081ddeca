#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

// Geometry shared by the annotations, their creators, the knobs and the resize handling. Angles are
// radians except where a function says degrees. The single-precision steps are part of the results:
// stored documents and hit tests were made with them.

// Distance from a to b, the differences and the hypotenuse taken in single precision.
double LineLength(QPointF a, QPointF b);
// Direction of a→b in radians, the differences and the arctangent taken in single precision.
double Slope(QPointF a, QPointF b);
// p moved by length along angle, the angle, cosine and sine taken in single precision.
QPointF EndPoint(QPointF p, double angle, double length);
// b snapped so that anchor→b is horizontal or vertical; a tie is horizontal.
QPointF OrthogonalPoint(QPointF anchor, QPointF b);
// Both magnitudes made equal to the smaller one, each keeping its sign (−0 counts as negative).
QSizeF MakePointEquidistant(QSizeF size);
QSizeF ScaleSizeWithFactor(QSizeF size, double factor);
// Rotation by angle about centre: q maps to centre + R(angle)(q − centre).
QTransform RotationTransform(double angle, QPointF centre);
// Union in which only the exact zero rectangle counts as empty; negative sizes give a non-negative size.
QRectF UnionOfTwoRects(QRectF a, QRectF b);
// Degrees: the acute counterpart of an angle of any quadrant, and the inverse mapping into the quadrant
// of a reference angle.
double GetAngleInFirstQuadrant(double degrees);
double ConvertAngleToGivenQuadrant(double degrees, double referenceDegrees);
