/*
 * Describes the crop panel's four controls and carries its button through to the cropped picture.
 * A change arrives in controlChanged: the button leads to flattenTheImage, while other keys go to
 * the base panel, with the area shape also kept in a member that outlives a restart of the values.
 * The crop itself belongs to the tool's creator, which creator() looks up at each use and which
 * may be absent. flattenTheImage asks the question, has the creator crop and then calls
 * flattenDidEnd, which needs the cropped canvas in place.
 */
#include "UI/Properties/Panels/RKCropPropertiesHandler.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKCropCreator.h"
#include "Engine/DrawableObjects/RKCropStyleObjectCreator.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/Localization.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"

#include <QFormLayout>
#include <QLabel>

namespace {

using Control = RKPanelField::Control;

// Pairs the shape id that a cell stands for with the name of its label; the id is what
// controlChanged later stores as an int.
const QList<std::pair<int, QString>> kAreaShapes = {{kShapeRectangle, QStringLiteral("Crop_Square")},
                                                    {kShapeEllipse, QStringLiteral("Crop_Circle")},
                                                    {kShapePolygon, QStringLiteral("Crop_Polygon")},
                                                    {kShapeFreehand, QStringLiteral("Crop_Custom")}};

QList<RKPanelField> cropFields()
{
    RKPanelField shape = RKPanelField::make(kShapeTypeKey, Control::KindMatrix, QStringLiteral("Shape:"));
    shape.choices = kAreaShapes;
    RKPanelField colour =
        RKPanelField::make(kCropBackgroundColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    RKPanelField shadow = RKPanelField::make(kShadowKey, Control::CheckBox, QStringLiteral("Shadow"));
    RKPanelField flatten = RKPanelField::make(RKCropPropertiesHandler::kFlattenButtonKey, Control::Button,
                                              QStringLiteral("Flatten_Ok"));
    // The button has no entry in storedStyle, so there is no value for a binding to follow.
    flatten.bindable = false;
    return {shape, colour, shadow, flatten};
}

} // namespace

RKCropPropertiesHandler::RKCropPropertiesHandler()
    : RKPanel(QStringLiteral("RKCropPropertiesHandler"), QStringLiteral("mCropPropertiesDict"), cropFields())
{
    // The panel serves one tool; the palette tells it the same id again.
    setActionId(kCropToolId);
    // Called from this body because storedStyle() is overridden here and reads mCropShapeType:
    // while the base constructor runs, neither the override nor the member is in effect.
    setProperties();
}

QVariantMap RKCropPropertiesHandler::storedStyle() const
{
    // Only the shape comes from a member. After a restart of the values a chosen ellipse is still
    // chosen, while the background colour is black at half opacity again.
    return {{kShapeTypeKey, mCropShapeType},
            {kCropBackgroundColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(0, 0, 0, 0.5))},
            {kStrokeWidthKey, 1.0f},
            {kStrokeKey, 0},
            {kStrokeColorKey, QVariant::fromValue(platform::Color::blackColor())},
            {QStringLiteral("kOpacityKey"), 1.0f},
            {kStrokeStyleKey, 0},
            {kShadowKey, true}};
}

QWidget *RKCropPropertiesHandler::propertiesView()
{
    QWidget *view = RKPanel::propertiesView();
    // A drawn area only shows the crop: until the button, saving keeps the whole picture.
    auto *form = view ? qobject_cast<QFormLayout *>(view->layout()) : nullptr;
    // The note is searched for by its object name, so asking for the same view twice adds it once.
    // A null view, or one laid out by something other than a form, is returned as it came.
    if (form && !view->findChild<QLabel *>(kPendingNoteName)) {
        auto *note = new QLabel(platform::localized(QStringLiteral("Crop_pending_note")), view);
        note->setObjectName(kPendingNoteName);
        note->setWordWrap(true);
        form->addRow(note);
    }
    return view;
}

void RKCropPropertiesHandler::setProperties()
{
    RKPanel::setProperties();
}

RKCropCreator *RKCropPropertiesHandler::creator() const
{
    // Null when the tool has no creator or one of another type, so callers test the result before
    // use.
    return dynamic_cast<RKCropCreator *>(toolCreator());
}

bool RKCropPropertiesHandler::isEffectDirty() const
{
    const RKCropCreator *crop = creator();
    return crop && crop->isCropAreaSelected();
}

void RKCropPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // Handled before the base class sees the key, as a press is an action and not a value to
    // store.
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    RKPanel::controlChanged(key, value);
    if (key == kShapeTypeKey) {
        mCropShapeType = value.toInt();
        RKLinePropertiesHandler::kindChanged();
    }
}

void RKCropPropertiesHandler::flattenTheImage()
{
    // Without a selected area there is nothing to crop, and without a document nothing to crop it
    // from; in both cases no question is asked.
    if (!isEffectDirty() || !RKEngine::sharedEngine()->getActiveDocument())
        return;
    RKFlattenSheet::flattenWithQuestion(panelView(), [this] {
        if (RKCropCreator *crop = creator()) {
            crop->flattenImage();
            flattenDidEnd();
        }
    });
}

void RKCropPropertiesHandler::flattenDidEnd()
{
    // The view fits the cropped canvas, and the cropped picture starts a fresh session of the tool.
    platform::NotificationCenter::defaultCenter().post(kCanvasResizedNotificationKey, this);
    // Resigning comes before beginning, so the creator drops the session it held on the uncropped
    // picture before it opens the next.
    if (RKCropCreator *crop = creator()) {
        crop->resignEventHandler();
        crop->beginEventHandler();
    }
    if (const auto document = RKEngine::sharedEngine()->activeImageDocument())
        document->effectsUndoManager()->removeAllActionsWithTarget(this);
}

void ravikRegisterRKCropPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKCropPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKCropPropertiesHandler>());
    });
}
