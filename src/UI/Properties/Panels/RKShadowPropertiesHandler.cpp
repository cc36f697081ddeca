/*
 * Gives a panel a second dictionary for its shadow and sends the single-value setters into it
 * through writeEntry. Loading and saving deal with the shadow first and then hand over to RKPanel
 * for the style. A click on the customise button is caught in controlChanged, where it opens the
 * shared shadow window with this panel as its handler.
 */
#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QWidget>

namespace {

// The order here is the order in which bindableKeyPaths lists the shadow's paths.
const QStringList kShadowKeys = {kShadowColorKey, kShadowHorizontalOffsetKey, kShadowVerticalOffsetKey,
                                 kShadowOpacityKey, kShadowBlurkey};

} // namespace

RKShadowPropertiesHandler::RKShadowPropertiesHandler(QString className, QString dictionaryName,
                                                     QList<RKPanelField> fields)
    : RKPanel(std::move(className), std::move(dictionaryName), std::move(fields))
{
    addDictionary(kShadowDictionaryName);
}

void RKShadowPropertiesHandler::writeShadow(const QString &key, const QVariant &value)
{
    writeEntry(kShadowDictionaryName, key, value);
}

void RKShadowPropertiesHandler::setShadowColor(const platform::Color &color)
{
    writeShadow(kShadowColorKey, QVariant::fromValue(color));
}

void RKShadowPropertiesHandler::setShadowHorizontalOffset(float offset)
{
    writeShadow(kShadowHorizontalOffsetKey, offset);
}

void RKShadowPropertiesHandler::setShadowVericalOffset(float offset)
{
    writeShadow(kShadowVerticalOffsetKey, offset);
}

void RKShadowPropertiesHandler::setShadowOpacity(float opacity)
{
    writeShadow(kShadowOpacityKey, opacity);
}

void RKShadowPropertiesHandler::setShadowBlur(float blur)
{
    writeShadow(kShadowBlurkey, blur);
}

void RKShadowPropertiesHandler::setShadowProperties()
{
    // All five values go over together under the dictionary's name, where the setters write one
    // entry each.
    setValueForKey(QVariantMap{{kShadowColorKey,
                                QVariant::fromValue(platform::Color::colorWithCalibratedRed(0, 0, 0, 1))},
                               {kShadowHorizontalOffsetKey, 2.0f},
                               {kShadowVerticalOffsetKey, -2.0f},
                               {kShadowOpacityKey, 0.6f},
                               {kShadowBlurkey, 3.0f}},
                   kShadowDictionaryName);
}

void RKShadowPropertiesHandler::setProperties()
{
    const QVariantMap stored = RKPropertiesManager::sharedPropertiesManager().propertiesForKeyPath(
        className() + QLatin1Char('.') + kShadowProperty);
    // A panel without a stored shadow starts from the factory one, never from an empty dictionary.
    if (stored.isEmpty())
        setShadowProperties();
    else
        setValueForKey(stored, kShadowDictionaryName);
    RKPanel::setProperties();
}

void RKShadowPropertiesHandler::saveProperties()
{
    // Must stay the key path that setProperties reads, or the next start would find nothing stored
    // and fall back to the factory shadow.
    RKPropertiesManager::sharedPropertiesManager().saveProperties(
        shadowPropDictionary(), className() + QLatin1Char('.') + kShadowProperty);
    RKPanel::saveProperties();
}

QStringList RKShadowPropertiesHandler::bindableKeyPaths() const
{
    QStringList paths;
    for (const QString &key : kShadowKeys)
        paths << kShadowDictionaryName + QLatin1Char('.') + key;
    return paths + RKPanel::bindableKeyPaths();
}

RKPanelField RKShadowPropertiesHandler::customiseField()
{
    RKPanelField customise = RKPanelField::make(kShadowCustomiseKey, RKPanelField::Control::Button,
                                                QStringLiteral("Customise Shadow…"));
    // While kShadowKey is absent or zero, the view's enable rule keeps the button disabled.
    customise.enabledByKey = kShadowKey;
    customise.bindable = false;
    return customise;
}

void RKShadowPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The early return below keeps the button's true out of the style.
    if (key != kShadowCustomiseKey) {
        RKPanel::controlChanged(key, value);
        return;
    }
    // shadowIsLocked answers from this flag, so it is cleared before the window is given this
    // panel.
    setAnnotationIsLocked(false);
    RKShadowWindowController &window = RKShadowWindowController::shadowWindowController();
    // Set before showing, so that the window does not open on a panel chosen earlier.
    window.setCurrentPropHandler(this);
    window.showShadowWindow();
}

void RKShadowPropertiesHandler::updateShadowInspectorForLockedAnnotation()
{
    RKShadowWindowController &window = RKShadowWindowController::shadowWindowController();
    // The pointer is tested first because isVisible is called through it; without a visible window
    // there is nothing to hide.
    if (window.shadowWindow() && window.shadowWindow()->isVisible())
        window.hideShadowWindow();
}
