/*
 * Compares the style values of the selected annotations and shows each in the common panel, as a
 * value when they agree and as mixed when they don't. For each property, collect reads the values
 * of the annotations that carry its section, isAllPropValueSame judges the list, and the matching
 * control is updated. The annotations are only read. Shared values are put into the controls with
 * signals blocked, so that showing one does not come back as an edit.
 */
#include "UI/Properties/Panels/RKCommonPropertiesVerifier.h"

#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Platform/Foundation/Localization.h"
#include "UI/Properties/Panels/RKCommonPropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

namespace {

using Section = RKCommonPropertiesHandler::Section;
using Annotations = QList<std::shared_ptr<RKDrawableObject>>;

// One value per annotation that carries the section and answers the property, in selection order.
QVariantList collect(const Annotations &objects, qint64 bit, const QString &property)
{
    // Annotations without the section or without an answer leave no gap, so a position in the list
    // does not lead back to an annotation. An arrow, a stamp without a stroke and another arrow
    // give two widths.
    QVariantList values;
    for (const auto &object : objects) {
        if (!object || (object->objectStyleTags() & bit) == 0)
            continue;
        const QVariant value = object->valueForKey(property);
        if (value.isValid())
            values << value;
    }
    return values;
}

// True only when at least one annotation carries a stroke and every one that does may have it
// switched off. A single one that may not is enough to decide against it.
bool strokeMayBeOff(const Annotations &objects)
{
    bool any = false;
    for (const auto &object : objects) {
        if (!object || (object->objectStyleTags() & Section::Stroke) == 0)
            continue;
        any = true;
        if (!RKAnnotationRegistry::capabilitiesOf(*object).strokeMayBeSwitchedOff)
            return false;
    }
    return any;
}

} // namespace

bool RKCommonPropertiesVerifier::isAllPropValueSame(const QVariantList &values)
{
    // Values are cut to whole numbers, so 2.9 and 3.0 differ while false and true compare as 0 and
    // 1. Text that is no number turns into 0, so this suits numbers and flags only. For an empty
    // list the lambda never runs and first() is not touched.
    return std::all_of(values.cbegin(), values.cend(), [&](const QVariant &value) {
        return int(value.toDouble()) == int(values.first().toDouble());
    });
}

void RKCommonPropertiesVerifier::checkIfAllPropAreEqualAndUpdate(RKCommonPropertiesHandler &panel,
                                                                 const Annotations &objects)
{
    // propertiesView builds the view if it does not exist yet, so the controls can be looked up
    // below.
    RKPanelView *view = qobject_cast<RKPanelView *>(panel.propertiesView());
    if (!view)
        return;
    // An empty list passes isAllPropValueSame, so it is ruled out here. This also protects the
    // calls of first() below and makes a property nobody answers show as mixed.
    const auto shared = [](const QVariantList &values) {
        return !values.isEmpty() && isAllPropValueSame(values);
    };

    const QVariantList fills = collect(objects, Section::FillStyle, QStringLiteral("fillStyle"));
    if (auto *popUp = qobject_cast<QComboBox *>(view->control(kFillStyleKey))) {
        if (shared(fills)) {
            const QSignalBlocker blocker(popUp);
            // findData gives -1 for a tag the pop-up does not offer, such as glossy when only
            // shapes are selected. The pop-up then shows no entry, and the check below leaves the
            // colour sections as they are.
            popUp->setCurrentIndex(popUp->findData(int(fills.first().toDouble())));
            // The colour controls of the shared style.
            if (popUp->currentIndex() >= 0 && (panel.displayedViewsTags() & Section::FillStyle))
                panel.setColourSectionsFor(popUp->currentData().toInt());
        } else {
            view->showMixed(kFillStyleKey);
        }
    }

    // A shared style is cut to a whole number before the lookup, as in the comparison: 1.0 finds
    // tag 1, Dashed.
    const QVariantList styles = collect(objects, Section::StrokeStyle, QStringLiteral("strokeStyle"));
    if (auto *popUp = qobject_cast<QComboBox *>(view->control(kStrokeStyleKey))) {
        const QSignalBlocker blocker(popUp);
        if (shared(styles))
            popUp->setCurrentIndex(popUp->findData(int(styles.first().toDouble())));
        else
            view->showMixed(kStrokeStyleKey);
    }

    const QVariantList widths = collect(objects, Section::Stroke, QStringLiteral("strokeWidth"));
    // The width's slider is looked up under the key with a suffix; the other controls here are
    // found under the plain key.
    if (auto *slider = qobject_cast<QSlider *>(view->control(kStrokeWidthKey + QStringLiteral(".slider")))) {
        // Width 0 means no stroke, so the slider may reach it only if every selected stroke can be
        // switched off. An empty selection leaves the range as it was.
        if (!objects.isEmpty())
            slider->setMinimum(strokeMayBeOff(objects) ? 0 : 1);
        const QSignalBlocker blocker(slider);
        if (shared(widths)) {
            const int width = int(widths.first().toDouble());
            slider->setValue(width);
            // The label is set by hand because the slider's signals are blocked. Widths 2.4 and
            // 2.9 count as shared and show as 2.
            view->valueLabel(kStrokeWidthKey)
                ->setText(QString::number(width) + QLatin1Char(' ') +
                          platform::localized(QStringLiteral("PIXEL")));
            // A stroke switched off leaves nothing to colour or dash.
            for (const QString &key : {kStrokeColorKey, kStrokeStyleKey})
                view->control(key)->setEnabled(width != 0 && panel.lockStatus().contains(false));
        } else {
            view->showMixed(kStrokeWidthKey);
        }
    }

    const QVariantList blurs = collect(objects, Section::Blur, QStringLiteral("blurType"));
    if (auto *popUp = qobject_cast<QComboBox *>(view->control(kBlurTypeKey))) {
        const QSignalBlocker blocker(popUp);
        if (shared(blurs))
            popUp->setCurrentIndex(popUp->findData(int(blurs.first().toDouble())));
        else
            view->showMixed(kBlurTypeKey);
    }

    const QVariantList doubleEnded =
        collect(objects, Section::DoubleEnded, QStringLiteral("doubleEndArrowCheck"));
    if (auto *box = qobject_cast<QCheckBox *>(view->control(kDoubleEndedKey))) {
        const QSignalBlocker blocker(box);
        if (shared(doubleEnded)) {
            // The mixed display uses the third state. Without this a click on a box with a shared
            // value could still land on it.
            box->setTristate(false);
            box->setCheckState(doubleEnded.first().toBool() ? Qt::Checked : Qt::Unchecked);
        } else {
            view->showMixed(kDoubleEndedKey);
        }
    }

    const QVariantList shadows = collect(objects, Section::Shadow, QStringLiteral("shadowCheck"));
    if (auto *box = qobject_cast<QCheckBox *>(view->control(kShadowKey))) {
        const QSignalBlocker blocker(box);
        // Kept for the customise button below, where it also guards first() against an empty list.
        const bool same = shared(shadows);
        if (same) {
            box->setTristate(false);
            box->setCheckState(shadows.first().toBool() ? Qt::Checked : Qt::Unchecked);
        } else {
            view->showMixed(kShadowKey);
        }
        // The shadow is customised only once the selection agrees it has one.
        if (QWidget *customise = view->control(RKShadowPropertiesHandler::kShadowCustomiseKey))
            customise->setEnabled(same && shadows.first().toBool() && panel.lockStatus().contains(false));
    }
}
