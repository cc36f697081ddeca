/*
 * Describes the line panel as a list of fields and leaves showing, storing and binding them to the
 * base classes. The constructor hands the base its names and fields and then loads the style. A
 * change made in a control goes to the base first, and a change of kind then also sets the tool's
 * cursor again.
 */
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"

#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/Localization.h"

namespace {

using Control = RKPanelField::Control;

// Kinds 6 and 7 (dashed and dotted) build no line, so they are not offered.
const QList<std::pair<int, QString>> kLineKinds = {
    {0, QStringLiteral("StraightLine")},     {1, QStringLiteral("SharpCornerLine")},
    {2, QStringLiteral("SmoothCornerLine")}, {3, QStringLiteral("CurlyBraceLine")},
    {4, QStringLiteral("RoundBraceLine")},   {5, QStringLiteral("SquareBraceLine")}};

} // namespace

// The rows appear in the order of the returned list: the kind, the caller's own rows, then
// thickness, colour, stroke, shadow and its customise row.
QList<RKPanelField> RKLinePropertiesHandler::strokeFields(const QString &kindKey,
                                                          const QList<std::pair<int, QString>> &kinds,
                                                          const QList<RKPanelField> &afterKind)
{
    RKPanelField kind = RKPanelField::make(kindKey, Control::KindMatrix, QStringLiteral("Kind:"));
    kind.choices = kinds;
    RKPanelField width = RKPanelField::make(kStrokeWidthKey, Control::Slider, QStringLiteral("Thickness:"));
    width.minimum = 1;
    width.maximum = 50;
    width.unitKey = QStringLiteral("PIXEL");
    RKPanelField colour = RKPanelField::make(kStrokeColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    RKPanelField style = RKPanelField::make(kStrokeStyleKey, Control::PopUp, QStringLiteral("Stroke:"));
    // The numbers are the values the style holds, and RKPanel::takesChange accepts only a listed
    // number for a pop-up.
    style.choices = {
        {0, QStringLiteral("Solid")}, {1, QStringLiteral("Dashed")}, {2, QStringLiteral("Dotted")}};
    RKPanelField shadow = RKPanelField::make(kShadowKey, Control::CheckBox, QStringLiteral("Shadow"));
    return QList<RKPanelField>{kind} + afterKind +
           QList<RKPanelField>{width, colour, style, shadow, RKShadowPropertiesHandler::customiseField()};
}

RKLinePropertiesHandler::RKLinePropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKLinePropertiesHandler"),
                                QStringLiteral("mLinePropertiesDict"), strokeFields(kLineTypeKey, kLineKinds))
{
    // Runs in the body, when the base already holds the names and fields that loading relies on.
    setProperties();
}

void RKLinePropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The base handles the change before the cursor is set, so that the cursor is chosen after the
    // new kind has been dealt with.
    RKShadowPropertiesHandler::controlChanged(key, value);
    if (key == kLineTypeKey)
        kindChanged();
}

void RKLinePropertiesHandler::kindChanged()
{
    // Without a cursor manager there is no cursor to renew, and the change of kind still stands.
    if (RKCursorController *cursors = RKEngine::sharedEngine()->cursorManager())
        cursors->setAsCurrentCursor();
}

// Registers a factory, not a panel: each call of it makes a new panel, handed out as its base
// type.
void ravikRegisterRKLinePropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKLinePropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKLinePropertiesHandler>());
    });
}
