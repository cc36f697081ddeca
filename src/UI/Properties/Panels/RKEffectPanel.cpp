/*
 * Carries an effect panel from its previewed values to a flattened picture. The button leads to a
 * question, the confirmed answer flattens the document, and flattenDidEnd then resets the panel
 * and runs the effect's action again.
 */
#include "UI/Properties/Panels/RKEffectPanel.h"

#include "Engine/RKEngine.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"

RKEffectPanel::RKEffectPanel(QString className, QString dictionaryName, QList<RKPanelField> fields,
                             QString effectActionId)
    : RKPanel(std::move(className), std::move(dictionaryName), std::move(fields)),
      mEffectActionId(std::move(effectActionId))
{
    // Reads the member, because the parameter was already moved from in the initialiser list.
    setActionId(mEffectActionId);
}

RKPanelField RKEffectPanel::flattenButton()
{
    RKPanelField flatten =
        RKPanelField::make(kFlattenButtonKey, RKPanelField::Control::Button, QStringLiteral("Flatten_Ok"));
    flatten.bindable = false;
    return flatten;
}

void RKEffectPanel::flattenTheImage()
{
    if (!isEffectDirty() || !canFlatten() || !RKEngine::sharedEngine()->getActiveDocument())
        return;
    RKFlattenSheet::flattenWithQuestion(propertiesView(), [this] {
        RKEngine *engine = RKEngine::sharedEngine();
        // Asked for again, since this runs from a callback and the document checked above may no
        // longer be active.
        if (const auto document = engine->getActiveDocument())
            engine->flattenDocument(document);
        flattenDidEnd();
    });
}

void RKEffectPanel::flattenDidEnd()
{
    // A fresh effect on the flattened picture, bound to the reset panel.
    setProperties();
    RKEngine::sharedEngine()->executeAction(mEffectActionId);
    didFlatten();
}
