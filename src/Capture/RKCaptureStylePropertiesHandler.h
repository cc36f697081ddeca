#pragma once

#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <QVariantMap>
#include <cstdint>

// The style new capture areas are made with, in the role a tool's property panel plays in the editor,
// but with no panel: one dictionary, of which only the shape type changes during a session. Subclasses
// fill in their defaults.
class RKCaptureStylePropertiesHandler : public RKPropertiesHandler {
public:
    void setShapeType(int32_t shapeType)
    {
        mShapeType = shapeType;
        mShapePropertiesDict.insert(kShapeTypeKey, shapeType);
    }
    int32_t shapeType() const { return mShapeType; }

    QVariantMap propertiesDict() const override { return mShapePropertiesDict; }
    void removePropertyForKey(const QString &key) override { mShapePropertiesDict.remove(key); }
    QWidget *propertiesView() override { return nullptr; }
    // Capture areas cast no shadow.
    QVariantMap shadowPropDictionary() const override { return {}; }
    // No panel: the rest of the panel contract does nothing.
    void setProperties() override {}
    void updateView() override {}
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return QStringLiteral("mShapePropertiesDict"); }

protected:
    QVariantMap mShapePropertiesDict;
    int32_t mShapeType = 0;
};
