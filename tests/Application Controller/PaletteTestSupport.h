#pragma once

#include "UI/Properties/RKPropertiesHandler.h"
#include "support/TestSupport.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>

// The question shown over the window, once it is up; null when none comes.
inline QMessageBox *shownQuestion(QWidget &window)
{
    QMessageBox *box = nullptr;
    testsupport::spinUntil([&] {
        for (QMessageBox *candidate : window.findChildren<QMessageBox *>())
            if (candidate->isVisible())
                box = candidate;
        return box != nullptr;
    });
    return box;
}

// An effect panel whose preview a test makes dirty, recording what the palette asks of it. The last one
// made is known, for panels the engine makes by class name.
class RecordingEffectPanel : public RKPropertiesHandler {
public:
    static inline RecordingEffectPanel *made = nullptr;
    RecordingEffectPanel()
    {
        made = this;
        view.setObjectName(QStringLiteral("recordingEffectPanel"));
    }

    QStringList calls;
    bool dirty = false;
    QWidget view;

    void setProperties() override
    {
        calls << QStringLiteral("setProperties");
        dirty = false;
    }
    void updateView() override {}
    QVariantMap propertiesDict() const override { return {}; }
    QWidget *propertiesView() override { return &view; }
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    QVariantMap shadowPropDictionary() const override { return {}; }
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return QStringLiteral("mProperties"); }
    bool isEffectDirty() const override { return dirty; }
    void setEffectDirty(bool flag) override { dirty = flag; }
    void setEdgeTypeToNone() override { calls << QStringLiteral("setEdgeTypeToNone"); }
};
