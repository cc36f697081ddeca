/*
 * Passes font and font attribute changes on to the selected annotations. Both actions take their
 * sender from the info map under their own key and share one filter for the annotations. They
 * differ in the interface they call and in how strictly they check the sender.
 */
#include "Engine/Actions/RKTextFontActions.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"

#include <QFontDialog>

namespace {

// Collects the selected annotations that are unlocked and registered as taking fonts. The list is
// empty without an engine, so the callers' loops simply do not run.
RKAnnotationList annotationsTakingFonts(RKEngine *engine)
{
    RKAnnotationList result;
    if (!engine)
        return result;
    for (const auto &annotation : engine->selectedObjects()) {
        if (!annotation->isLocked() && RKAnnotationRegistry::capabilitiesOf(*annotation).takesFontChange)
            result.append(annotation);
    }
    return result;
}

} // namespace

// The sender is handed on unread, so a missing key reaches changeFont() as an invalid variant.
void RKTextFontChangeAction::executeActionWithInfo(const QVariantMap &info)
{
    const QVariant sender = info.value(kFontChange);
    for (const auto &annotation : annotationsTakingFonts(engine())) {
        if (auto *styled = dynamic_cast<RKCommonStyles *>(annotation.get()))
            styled->changeFont(sender);
    }
}

void RKTextFontAttributesChangeAction::executeActionWithInfo(const QVariantMap &info)
{
    const QVariant sender = info.value(kFontAttributesChange);
    // The font panel is the only sender of attribute changes.
    if (!qobject_cast<QFontDialog *>(sender.value<QObject *>()))
        return;
    for (const auto &annotation : annotationsTakingFonts(engine())) {
        // Attribute changes go through an interface of their own; an annotation that takes fonts
        // but does not implement it is skipped.
        if (auto *receiver = dynamic_cast<RKFontAttributesReceiver *>(annotation.get()))
            receiver->changeAttributes(sender);
    }
}

// Ties each class name to a factory, so the registry can create the action from its name.
void ravikRegisterRKTextFontActions()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKTextFontChangeAction"),
        RKEngineClassRegistry::entryFactoryOf<RKTextFontChangeAction>());
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKTextFontAttributesChangeAction"),
        RKEngineClassRegistry::entryFactoryOf<RKTextFontAttributesChangeAction>());
}
