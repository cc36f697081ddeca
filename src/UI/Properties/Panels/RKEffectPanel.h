#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The base of the whole-picture effects' panels (skew, adjust, edges): their values start afresh with
// every run of the effect and after every flatten, so nothing is stored; Flatten/Done asks, flattens the
// active document and starts a fresh effect on the flattened picture.
class RKEffectPanel : public RKPanel {
public:
    static inline const QString kFlattenButtonKey = QStringLiteral("mFlattenDoneButton");
    static inline const QString kResetButtonKey = QStringLiteral("mResetButton");

    // The flatten button of a field table.
    static RKPanelField flattenButton();

    RKEffectPanel(QString className, QString dictionaryName, QList<RKPanelField> fields,
                  QString effectActionId);

    void saveProperties() override {}
    // Flattens after the question when the preview is dirty and flattening would change anything.
    void flattenTheImage();
    // Reset, a fresh effect on the flattened picture, then what the panel does after a flatten.
    void flattenDidEnd() override;

protected:
    const QString &effectActionId() const { return mEffectActionId; }
    // Whether the values would change the picture (neutral values flatten nothing).
    virtual bool canFlatten() const { return true; }
    virtual void didFlatten() {}

private:
    QString mEffectActionId;
};
