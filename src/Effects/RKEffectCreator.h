#pragma once

#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"

#include <QVariantMap>
#include <memory>

class RKEffect;

// What an effect tool runs: it makes one effect of its product class from the tool panel's dictionary,
// binds it to the panel and adds it to the active document; leaving the tool takes the tool's effects
// out again. A document holds at most one effect of each tool.
class RKEffectCreator : public RKBaseEventHandler, public RKCreatorProtocol {
public:
    using RKBaseEventHandler::RKBaseEventHandler;

    QString className() const override { return QStringLiteral("RKEffectCreator"); }
    void executeActionWithInfo(const QVariantMap &info) override;
    void resignEventHandler() override;
    void cleanUpDanglingObject() override { resignEventHandler(); }
    std::optional<QCursor> cursor() const override;

    // Empty in the base: nothing is made.
    virtual QString getProductClassName() const { return {}; }
    // The panel's dictionary (with what the product needs added), empty without a panel.
    virtual QVariantMap getProperties() const;
    virtual bool isEffectEquals(const RKEffect &effect) const;
    bool isEffectAppliedAlready() const;
    QString getToolId() const;

protected:
    // Makes, binds and adds the effect; the effect, or null when none was made.
    std::shared_ptr<RKEffect> applyEffect();
    // The tool id when the panel gives none: the id the tool row was built with.
    virtual QString defaultToolId() const { return {}; }
};
