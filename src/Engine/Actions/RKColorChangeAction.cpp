/*
 * Applies the colour carried by the info map to the selected annotations. The sender is first
 * reduced to a plain colour, then converted once and handed to each unlocked annotation whose
 * registered capabilities allow a colour change.
 */
#include "Engine/Actions/RKColorChangeAction.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Graphics/Color.h"

#include <QColorDialog>

std::optional<QColor> RKColorChangeAction::senderColor(const QVariant &sender)
{
    // A variant that holds no object gives a null pointer, the cast then fails, and the test for a
    // plain colour follows.
    if (auto *dialog = qobject_cast<QColorDialog *>(sender.value<QObject *>()))
        return dialog->currentColor();
    if (sender.typeId() == QMetaType::QColor)
        return sender.value<QColor>();
    return std::nullopt;
}

void RKColorChangeAction::executeActionWithInfo(const QVariantMap &info)
{
    RKEngine *source = engine();
    const std::optional<QColor> chosen = senderColor(info.value(kColorChange));
    if (!source || !chosen || !chosen->isValid())
        return;
    // A colour in another model, such as HSV, becomes RGB first. The components are passed as
    // fractions, so 255 becomes 1.0, and alpha goes along.
    const QColor rgb = chosen->toRgb();
    const auto color =
        platform::Color::colorWithDeviceRed(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
    for (const auto &annotation : source->selectedObjects()) {
        if (annotation->isLocked() || !RKAnnotationRegistry::capabilitiesOf(*annotation).takesColourChange)
            continue;
        if (auto *styled = dynamic_cast<RKCommonStyles *>(annotation.get()))
            styled->changeColor(color);
    }
}

void ravikRegisterRKColorChangeAction()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKColorChangeAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKColorChangeAction>());
}
