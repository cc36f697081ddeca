#pragma once

#include "Engine/Actions/RKBaseAction.h"

#include <memory>

class RKEventHandler;
class RKImageDocument;

// Takes the active image document back to its original picture: every annotation, effect and undo step
// goes, and the canvas and base image are made anew from the pristine copy in the package.
class RKRevertToOriginalActionHanlder : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKRevertToOriginalActionHanlder"); }
    // Whether the menus offer the command: an image document whose original picture exists.
    bool shouldRevertToOriginalEnabled() const;
    // Nothing changes when the original picture cannot be read.
    void executeActionWithInfo(const QVariantMap &info) override;

private:
    void cleanUpDocument(const std::shared_ptr<RKImageDocument> &document);
    void cleanupEffectsFromDocument(const std::shared_ptr<RKImageDocument> &document);
};
