#pragma once

#include "UI/Properties/Panels/RKPanel.h"

class RKCropCreator;

// The crop tool's panel: the shape of new crop areas, the colour shown over what goes, the areas'
// shadow and the button that crops. Its values start afresh each time the tool starts, keeping only the
// shape last chosen; nothing is stored.
class RKCropPropertiesHandler : public RKPanel {
public:
    static inline const QString kFlattenButtonKey = QStringLiteral("mFlattenDoneButton");
    static inline const QString kPendingNoteName = QStringLiteral("cropPendingNote");

    RKCropPropertiesHandler();

    // The fields, and under them what applies the crop.
    QWidget *propertiesView() override;
    void setProperties() override;
    void saveProperties() override {}
    bool isEffectDirty() const override;
    void flattenDidEnd() override;
    // Crops through the flatten question.
    void flattenTheImage();

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;

private:
    RKCropCreator *creator() const;
    int mCropShapeType = 0;
};
