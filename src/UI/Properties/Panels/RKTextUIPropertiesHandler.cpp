/*
 * Puts the text tool's panel together from two parts: declared fields for the kind of text and its
 * two radii, and a text style section that is added when the view is first asked for. Both work on
 * the same style: the fields report to controlChanged(), the section to updateProperty(), and
 * propertiesDict() feeds what the section shows. The section may not exist yet, or may have gone
 * with its view, so the methods that reach for it test the pointer first.
 */
#include "UI/Properties/Panels/RKTextUIPropertiesHandler.h"

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/RKPanelKeys.h"
#include "UI/Properties/RKPropertiesManager.h"

namespace {

using Control = RKPanelField::Control;

constexpr int kCircularText = 2;

RKPanelField radiusField(const QString &key, const QString &title)
{
    RKPanelField radius = RKPanelField::make(key, Control::Slider, title);
    radius.minimum = 10;
    radius.maximum = 100;
    // The number is cut, not rounded: 55.9 is shown as 55%.
    radius.valueText = [](double value) { return QString::number(int(value)) + QLatin1Char('%'); };
    // Only circular text has radii.
    radius.shownByKey = kTextDisplayTypeKey;
    radius.shownForValues = {kCircularText};
    return radius;
}

QList<RKPanelField> textFields()
{
    RKPanelField type = RKPanelField::make(kTextDisplayTypeKey, Control::KindMatrix, QStringLiteral("Text:"));
    type.choices = {{0, QStringLiteral("LeftToRight")},
                    {1, QStringLiteral("TopToBottom")},
                    {kCircularText, QStringLiteral("Circular")}};
    return {type, radiusField(kFontXRadiusKey, QStringLiteral("Width:")),
            radiusField(kFontYRadiusKey, QStringLiteral("Height:"))};
}

} // namespace

RKTextUIPropertiesHandler::RKTextUIPropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKTextUIPropertiesHandler"), kDictionaryName, textFields())
{
    followFontSizeOfBoundAnnotation();
    setProperties();
}

RKTextUIPropertiesHandler::~RKTextUIPropertiesHandler()
{
    // A registration left in the centre would point at a destroyed object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QStringList RKTextUIPropertiesHandler::bindableKeyPaths() const
{
    return RKShadowPropertiesHandler::bindableKeyPaths() +
           RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(kDictionaryName);
}

bool RKTextUIPropertiesHandler::takesChange(const QString &key, const QVariant &value) const
{
    // For the text style's keys the name alone decides; the value is weighed, if at all, by the
    // base class.
    return RKShadowPropertiesHandler::takesChange(key, value) ||
           RKTextCustomPropertyViewHandler::isTextKey(key);
}

QWidget *RKTextUIPropertiesHandler::propertiesView()
{
    RKPanelView *view = static_cast<RKPanelView *>(RKShadowPropertiesHandler::propertiesView());
    // The QPointer turns null when the section's widget is deleted, so one section serves for as
    // long as it lives and another is made for a new view. It is handed the current style here and
    // needs no updateView() call.
    if (!mTextPropertyHandelr)
        mTextPropertyHandelr = RKTextCustomPropertyViewHandler::addTo(view, this, propertiesDict());
    return view;
}

void RKTextUIPropertiesHandler::updateView()
{
    RKShadowPropertiesHandler::updateView();
    if (mTextPropertyHandelr)
        mTextPropertyHandelr->updateViewWithPropeties(propertiesDict());
}

void RKTextUIPropertiesHandler::validatePropertyControls(bool enabled)
{
    RKShadowPropertiesHandler::validatePropertyControls(enabled);
    if (mTextPropertyHandelr)
        mTextPropertyHandelr->validatePropertyControls(enabled);
}

void RKTextUIPropertiesHandler::updateProperty(const QVariant &value, const QString &key)
{
    // Nothing without a value is stored: it has no form in the settings and no meaning for a box.
    if (value.isValid())
        write(key, value);
}

void RKTextUIPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The base class goes first, so the alignment is shown again after the new kind has been dealt
    // with.
    RKShadowPropertiesHandler::controlChanged(key, value);
    // An unset alignment follows the kind of text: right for a circle, left otherwise.
    if (key == kTextDisplayTypeKey && mTextPropertyHandelr)
        mTextPropertyHandelr->updateTextAlignmentUI();
}

void ravikRegisterRKTextUIPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKTextUIPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKTextUIPropertiesHandler>());
    });
}
