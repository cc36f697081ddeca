#pragma once

#include "Global Declarations/RKPropertiesHandler.h"

#include <QString>

// The tool key of the chosen display's style.
inline const QString kFullScreenRecorder = QStringLiteral("FullScreenRecorder");

// The drawing style of a recording tool's area, read from the per-tool default styles under its tool
// key. The recording tools have no property panel: the rest of the panel contract does nothing.
class RKRecordPropertyhandler : public RKPropertiesHandler {
public:
    RKRecordPropertyhandler() = default;

    void setRecordhandler(const QString &key) { mRecordHandlerKey = key; }
    QString recordhandler() const { return mRecordHandlerKey; }

    QVariantMap propertiesDict() const override;
    QVariantMap shadowPropDictionary() const override;
    QWidget *propertiesView() override { return nullptr; }
    void setProperties() override {}
    void updateView() override {}
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return {}; }

private:
    QString mRecordHandlerKey;
};
