#pragma once

#include <QImage>
#include <QString>
#include <memory>

class RKKnob;

// The point knobs of the lines edited by their points.
namespace RKLineKnobs {

inline const QString kControlKnobImage = QStringLiteral("Control_Knob");

// The image of a knob resource ("SelKnob", "Control_Knob", "Lock"); null when it is missing.
QImage knobImageNamed(const QString &name);
// A knob of the size 18 × 20 with the "SelKnob" image.
std::shared_ptr<RKKnob> pointKnob();

} // namespace RKLineKnobs
