#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyhandlerDelegate.h"

#include <QPointer>

// The callout tool's panel: eight kinds, the fill styles a callout takes (radial, plain, glossy, none)
// with the colour controls of the chosen one, the stroke's width, colour and dash, the shadow, and the
// text style section. A selected callout is bound to it both ways, and the callout tool draws its next
// callout in its style. The two picture kinds (bang and pow) take no style: their controls are disabled
// and the text section is gone while one of them is shown.
class RKCalloutPropertiesHandler : public RKShadowPropertiesHandler,
                                   public RKTextCustomPropertyhandlerDelegate {
public:
    RKCalloutPropertiesHandler();

    // The selected callout's own list, pair by pair, its text style last.
    QStringList bindableKeyPaths() const override;
    QWidget *propertiesView() override;
    void updateView() override;
    void validatePropertyControls(bool enabled) override;
    bool takesChange(const QString &key, const QVariant &value) const override;
    RKTextCustomPropertyViewHandler *textSection() const { return mTextPropertyHandelr; }

    void updateProperty(const QVariant &value, const QString &key) override { write(key, value); }
    QVariant propertyForKey(const QString &key) const override { return styleValue(key); }
    void textDragStarted() override { beginDragGroup(); }
    void textDragEnded() override { endDragGroup(); }

protected:
    void controlChanged(const QString &key, const QVariant &value) override;

private:
    bool isPictureKind() const;
    // A picture kind leaves only the kind cells enabled and has no text section.
    void validateSubControlsForCallout();

    QPointer<RKTextCustomPropertyViewHandler> mTextPropertyHandelr;
};
