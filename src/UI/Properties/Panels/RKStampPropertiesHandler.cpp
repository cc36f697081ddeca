/*
 * Builds the stamp panel from two rows, the stamp and its colour, and adds a preview that
 * RKPanel's generated view does not have. propertiesView() makes the preview label once the base
 * has built the view, and updateView() redraws it from the style's current stamp type. Both the
 * pop-up's names and the preview's SVG come from RKStampObject::templateNameForType().
 */
#include "UI/Properties/Panels/RKStampPropertiesHandler.h"

#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/Bundle.h"
#include "UI/Properties/Panels/RKPanelView.h"

#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace {

using Control = RKPanelField::Control;

QList<RKPanelField> stampFields()
{
    RKPanelField stamp = RKPanelField::make(kStampTypeKey, Control::PopUp, QStringLiteral("Stamp:"));
    // Types run from 0 to 17. stampPicture() checks the same bound, so a new stamp needs both
    // changed.
    for (int type = 0; type < 18; ++type)
        stamp.choices.append({type, RKStampObject::templateNameForType(type)});
    stamp.keptBySelection = true;
    RKPanelField colour = RKPanelField::make(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    return {stamp, colour};
}

constexpr QSize kPreviewSize(120, 40);

// The stamp's art drawn into the preview's size, keeping its proportions; empty for a value without art.
QPixmap stampPicture(int type)
{
    if (type < 0 || type >= 18)
        return {};
    QSvgRenderer art(platform::Bundle::mainBundle().pathForResource(RKStampObject::templateNameForType(type),
                                                                    QStringLiteral("svg")));
    if (!art.isValid())
        return {};
    QSizeF size = art.defaultSize();
    // Square art of 100 by 100 becomes 40 by 40, and art of 300 by 50 becomes 120 by 20.
    size.scale(kPreviewSize, Qt::KeepAspectRatio);
    QPixmap picture(size.toSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    art.render(&painter);
    return picture;
}

} // namespace

RKStampPropertiesHandler::RKStampPropertiesHandler()
    : RKPanel(QStringLiteral("RKStampPropertiesHandler"), QStringLiteral("mStampPropertiesDict"),
              stampFields())
{
    setProperties();
}

QWidget *RKStampPropertiesHandler::propertiesView()
{
    auto *view = static_cast<RKPanelView *>(RKPanel::propertiesView());
    // The QPointer turns null when the label is destroyed with its view, so a view built later
    // gets a new label.
    if (!mStampImageView) {
        mStampImageView = new QLabel(view);
        mStampImageView->setObjectName(QStringLiteral("stampPreview"));
        mStampImageView->setMinimumSize(kPreviewSize);
        mStampImageView->setAlignment(Qt::AlignCenter);
        // Row 1 lies directly under the stamp pop-up in row 0. The cast relies on the panel view
        // being laid out by a QFormLayout.
        static_cast<QFormLayout *>(view->layout())->insertRow(1, QString(), mStampImageView);
        // Earlier calls of updateView() found no label and skipped the picture, so it is drawn
        // now.
        updateView();
    }
    return view;
}

void RKStampPropertiesHandler::updateView()
{
    RKPanel::updateView();
    if (mStampImageView)
        mStampImageView->setPixmap(stampPicture(styleValue(kStampTypeKey).toInt()));
}

void ravikRegisterRKStampPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKStampPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKStampPropertiesHandler>());
    });
}
