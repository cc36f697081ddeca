#pragma once

#include "Platform/Graphics/Color.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class QWidget;

// The contract of every property panel: the palette, the tool manager, the creators, the shadow window
// and the common panel of a mixed selection talk to a panel only through it. A panel owns its tool's
// current style as one dictionary, which outlives the selection and is what new objects are styled
// with.
//
// Binding is not part of this contract: a panel that binds derives from RKBindable as well, and callers
// ask for that with dynamic_cast. Operations that only some panels answer have neutral defaults; the
// queries among them answer none when the panel does not answer them.
class RKPropertiesHandler {
public:
    virtual ~RKPropertiesHandler() = default;

    // Fills the style dictionary from the stored default style and refreshes the controls; also the
    // reset to the defaults.
    virtual void setProperties() = 0;
    // Sets every control from the style dictionary.
    virtual void updateView() = 0;
    virtual QVariantMap propertiesDict() const = 0;
    // Takes one entry out of the style dictionary (an entry a creator put there for its own session).
    virtual void removePropertyForKey(const QString &) {}
    // Puts one such entry into it.
    virtual void setPropertyForKey(const QVariant &, const QString &) {}
    virtual QWidget *propertiesView() = 0;
    // The view shown while several effect objects of the panel's kind are selected.
    virtual QWidget *commonPropertiesView() = 0;
    virtual void updateCommonPropertyView() = 0;
    virtual QVariantMap shadowPropDictionary() const = 0;
    virtual void validatePropertyControls(bool enabled) = 0;
    // The name of the field holding the style dictionary; the panel's key paths are this name, "." and
    // a style key.
    virtual QString propertyDictionaryName() const = 0;

    // Name of the dictionary field whose entries form the bindable key paths; empty when the panel has
    // none.
    virtual QString bindableKeyPathsPrefix() const { return {}; }
    // The tool or effect id, in decimal.
    virtual void setActionId(const QString &) {}
    virtual void saveProperties() {}
    virtual void setSelectionMode(bool) {}
    virtual bool annotationIsLocked() const { return false; }
    virtual void setAnnotationIsLocked(bool) {}
    virtual void updateShadowInspectorForLockedAnnotation() {}
    virtual void setShadowColor(const platform::Color &) {}
    virtual void flattenDidEnd() {}
    virtual bool isEffectDirty() const { return false; }
    virtual void setEffectDirty(bool) {}
    virtual void setThumbnailImageForEffects() {}
    virtual void setBlankThumbnail() {}
    virtual void setDeactiveImage(bool) {}
    virtual void setEdgeTypeToNone() {}
    virtual void setDoubleEndedState(bool) {}
    virtual std::optional<bool> getDoubleEndedState() const { return std::nullopt; }
    virtual std::optional<int> getBlurType() const { return std::nullopt; }
    virtual std::optional<int> getBlurIntensity() const { return std::nullopt; }
    virtual void setSelectedStyle(int) {}
    virtual void setIntensity(int) {}
    virtual void setHorizontalRadius(int) {}
    virtual void setVerticalRadius(int) {}
    virtual std::optional<int> getHorizontalRadius() const { return std::nullopt; }
    virtual std::optional<int> getVerticalRadius() const { return std::nullopt; }
};
