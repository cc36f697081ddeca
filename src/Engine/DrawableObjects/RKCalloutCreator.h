#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKTextEditing.h"

#include <memory>

class RKTextEditor;

// The callout tool: a drag draws a callout of the kind chosen in the panel from the press to the
// pointer (Shift: a square frame; dragged left or down it is mirrored). At the release a bubble is added
// and its text is typed in place at once; an exclamation picture is only added.
class RKCalloutCreator : public RKBaseCreator, public RKTextEditorDelegate {
public:
    explicit RKCalloutCreator(RKObjectCreatorDataSource *dataSource);
    ~RKCalloutCreator() override;

    QString className() const override { return QStringLiteral("RKCalloutCreator"); }

    // The tool cursor's image for a callout kind.
    static QString cursorImageNameForType(int32_t type);

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void cleanUpDanglingObject() override;
    std::optional<QCursor> cursor() const override;

    std::shared_ptr<RKDrawableObject> targetObject() const override { return mTargetObject; }
    void removeTargetObject() override;

    std::shared_ptr<RKTextEditor> textEditor() const { return mTextEditor; }

private:
    std::shared_ptr<RKTextEditor> mTextEditor;
    std::shared_ptr<RKDrawableObject> mTargetObject;
    // The new bubble is selected when its edit ends (new annotations stay selected).
    bool mSelectsWhenTyped = false;
};
