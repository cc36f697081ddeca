#pragma once

#include "Global Declarations/RKPropertiesHandler.h"

#include <QVariantMap>
#include <cstdint>

// Style keys of the capture areas that no annotation reads.
inline const QString kOpacityKey = QStringLiteral("kOpacityKey");
inline const QString kKnobStrokeColorKey = QStringLiteral("kKnobStrokeColorKey");
inline const QString kKnobFillColorKey = QStringLiteral("kKnobFillColorKey");

// The style of the capture tool's new areas and windows, in the role a tool's property panel plays in the
// editor: a clear inside with a light grey outline. Only the shape type changes during a session.
class RKCapturePropertiesHandler : public RKPropertiesHandler {
public:
    RKCapturePropertiesHandler();

    void setDefaultShapeProperty();
    void setShapeType(int32_t shapeType);
    int32_t shapeType() const { return mShapeType; }

    QVariantMap propertiesDict() const override { return mShapePropertiesDict; }
    void removePropertyForKey(const QString &key) override { mShapePropertiesDict.remove(key); }
    QWidget *propertiesView() override { return nullptr; }
    QVariantMap shadowPropDictionary() const override { return {}; }
    // No panel: the rest of the panel contract does nothing.
    void setProperties() override {}
    void updateView() override {}
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return QStringLiteral("mShapePropertiesDict"); }

private:
    QVariantMap mShapePropertiesDict;
    int32_t mShapeType = 0;
};
