#pragma once

#include "Engine/RKBaseEventHandler.h"

// The press on a capture shape's close box: at mouse-up the first object showing its close box leaves
// the data source, then the handler pops itself.
class RKCloseKnobHandler : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKCloseKnobHandler"); }

    void mouseDown(const RKEvent &) override {}
    void mouseUp(const RKEvent &) override;
};
