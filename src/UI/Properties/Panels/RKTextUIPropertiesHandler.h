#pragma once

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyhandlerDelegate.h"

#include <QPointer>

// The text tool's panel: how the text runs (left to right, top to bottom or along a circle, with the
// circle's two radii in per cent) above the shared text style section. A selected text box is bound to
// its style both ways; showing it never writes into the box.
class RKTextUIPropertiesHandler : public RKShadowPropertiesHandler,
                                  public RKTextCustomPropertyhandlerDelegate {
public:
    static inline const QString kDictionaryName = QStringLiteral("textProperties");

    RKTextUIPropertiesHandler();
    ~RKTextUIPropertiesHandler() override;

    QWidget *propertiesView() override;
    void updateView() override;
    void validatePropertyControls(bool enabled) override;
    QStringList bindableKeyPaths() const override;
    // A selected text box may change how its text runs: no kind is locked.
    void setSelectionMode(bool) override {}
    // The text style's keys too: a mixed selection's text changes reach a text box through here.
    bool takesChange(const QString &key, const QVariant &value) const override;

    void updateProperty(const QVariant &value, const QString &key) override;
    QVariant propertyForKey(const QString &key) const override { return styleValue(key); }
    void textDragStarted() override { beginDragGroup(); }
    void textDragEnded() override { endDragGroup(); }

    void setHorizontalRadius(int radius) override { write(kFontXRadiusKey, radius); }
    void setVerticalRadius(int radius) override { write(kFontYRadiusKey, radius); }
    std::optional<int> getHorizontalRadius() const override { return styleValue(kFontXRadiusKey).toInt(); }
    std::optional<int> getVerticalRadius() const override { return styleValue(kFontYRadiusKey).toInt(); }
    int textDisplayType() const { return styleValue(kTextDisplayTypeKey).toInt(); }
    RKTextCustomPropertyViewHandler *textSection() const { return mTextPropertyHandelr; }

protected:
    void controlChanged(const QString &key, const QVariant &value) override;

private:
    QPointer<RKTextCustomPropertyViewHandler> mTextPropertyHandelr;
};
