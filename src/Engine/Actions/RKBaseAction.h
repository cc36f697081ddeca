#pragma once

#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/IAction.h"

#include <QString>

class RKEngine;
class RKObjectCreatorDataSource;

// Info keys the actions read.
inline const QString kAlignActionType = QStringLiteral("kAlignActionType");
inline const QString kColorChange = QStringLiteral("ColorChange");
inline const QString kFontChange = QStringLiteral("FontChange");
inline const QString kFontAttributesChange = QStringLiteral("FontAttributesChange");

// Notifications the actions post, with the action as object.
inline const QString kFlattenActionDidEndNotification = QStringLiteral("FlattenActionDidEndNotification");

// The base of the one-shot actions of the id table: each changes the engine's active document once and
// never becomes the active handler.
class RKBaseAction : public IAction {
public:
    explicit RKBaseAction(RKObjectCreatorDataSource *dataSource);

    void setDataSource(RKObjectCreatorDataSource *dataSource);
    RKEngine *engine() const { return mDataSource; }

private:
    RKEngine *mDataSource = nullptr;
};
