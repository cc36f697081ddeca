#pragma once

#include "Engine/RKBaseEventHandler.h"

// Takes a press and does nothing until the mouse comes up; also the handler in force while the palette
// switches between tools and effects.
class RKDummyHandler : public RKBaseEventHandler {
public:
    explicit RKDummyHandler(RKObjectCreatorDataSource *dataSource = nullptr) : RKBaseEventHandler(dataSource)
    {
    }
    QString className() const override { return QStringLiteral("RKDummyHandler"); }

    void mouseDown(const RKEvent &) override {}
    void mouseDragged(const RKEvent &) override {}
    void mouseMoved(const RKEvent &) override {}
    void keyDown(const RKEvent &) override {}
    void mouseUp(const RKEvent &) override { popFromOwningStack(); }
    std::optional<QCursor> cursor() const override { return QCursor(Qt::ArrowCursor); }
};
