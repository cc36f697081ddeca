#pragma once

#include <QString>

// Property dictionary keys of every annotation.
inline const QString kShape_Size = QStringLiteral("Shape_Size");
inline const QString kShape_Location = QStringLiteral("Shape_Location");
inline const QString kShape_RotationAngle = QStringLiteral("Shape_RotationAngle");
inline const QString kToolId = QStringLiteral("kToolId");
inline const QString kZoomFactor = QStringLiteral("ZoomFactor");
inline const QString kLockState = QStringLiteral("LockState");

// Elements and attributes of annotations in the document XML.
inline const QString kAnnotationContainerElement = QStringLiteral("AnnotationContainer");
inline const QString kAnnotationElement = QStringLiteral("Annotation");
inline const QString kClassName = QStringLiteral("ClassName");
inline const QString kToolIdKey = QStringLiteral("ToolId");
inline const QString kAnnotationProperty = QStringLiteral("AnnotationProperty");
inline const QString kBezierPath = QStringLiteral("BezierPath");
inline const QString kTextElement = QStringLiteral("TextElement");
// Paths of documents older than this are converted when read.
inline const QString kDocumentVersion = QStringLiteral("3.0");

// Knob images.
inline const QString kNormalSelectionKnob = QStringLiteral("SelKnob");
inline const QString kLockSelectionKnob = QStringLiteral("Lock");
inline const QString kRotationSelectionKnob = QStringLiteral("rotationKnob");
inline const QString kCornerResizeSelectionKnob = QStringLiteral("Rectangular_Knob_Small");

// Knobs stay this many screen points beyond the corners for rotating.
inline constexpr double kRotationOffset = 10.0;

// Part codes of the knobs: eight resize knobs, four rotation zones beyond the corners, the centre.
enum RKPartCode : int64_t {
    kPartBottomLeft = 1,
    kPartBottom = 2,
    kPartBottomRight = 4,
    kPartRight = 8,
    kPartTopLeft = 16,
    kPartTop = 32,
    kPartTopRight = 64,
    kPartLeft = 128,
    kPartRotateTopLeft = 512,
    kPartRotateTopRight = 1024,
    kPartRotateBottomLeft = 2048,
    kPartRotateBottomRight = 4096,
    kPartCentre = 8192,
    kPartNone = 131072,
};
inline constexpr int64_t kAllKnobsMask = 255;
inline constexpr int64_t kRotationZonesMask = 0x1E00;
// The rotation mask of an object that never rotates.
inline constexpr int64_t kNotRotatable = 0x10000;

// The parts a hit test names; shared handlers choose by these names only.
enum RKHitCode : int32_t {
    kHitNone = 0,
    kHitResizeKnob = 2,
    kHitControlPoint = 3,
    kHitBody = 4,
    kHitRotate = 5,
    kHitText = 6,
    kHitTextOther = 7,
    kHitCanvas = 8,
    // The close box of a capture area.
    kHitCloseButton = 10,
    kHitTextResize = 11,
};

// Style tags telling the property panels which controls apply.
enum RKStyleTag : int64_t {
    kStyleTagFill = 1,
    kStyleTagStrokeWidth = 8,
    kStyleTagStrokeStyle = 16,
    kStyleTagDoubleEnded = 32,
    kStyleTagShadow = 64,
    kStyleTagText = 128,
    kStyleTagTextRadii = 512,
    kStyleTagBlurType = 1024,
    // The highlight areas and their covering: none of the common controls.
    kStyleTagNone = 2048,
};
