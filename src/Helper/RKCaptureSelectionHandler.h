#pragma once

#include "Engine/RKBaseSelectionHandler.h"

// The capture tool's selection handler: moves, resizes and closes areas, and says whether the pointer is
// over one (window objects do not count).
class RKCaptureSelectionHandler : public RKBaseSelectionHandler {
public:
    using RKBaseSelectionHandler::RKBaseSelectionHandler;
    QString className() const override { return QStringLiteral("RKCaptureSelectionHandler"); }

    bool doesHandleMouseMovedEvent(const RKEvent &event) const;
};
