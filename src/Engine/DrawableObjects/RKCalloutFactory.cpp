/*
 * Builds callouts by kind number from SVG art found in the main bundle. The first request for a
 * kind reads its art into a prototype kept in mPrototypes; that request and later ones fill a
 * fresh callout from the prototype's parts and size, so the prototype itself is not handed out.
 */
#include "Engine/DrawableObjects/RKCalloutFactory.h"

#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCalloutBuilder.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/SvgImage.h"

#include <QLoggingCategory>

#include <array>

Q_LOGGING_CATEGORY(lcCalloutFactory, "ravik.annotation.callout")

namespace {

// The index is the kind number. Entries 6 and 7 are the ones isPictureType names, so a reordering
// must change both places.
constexpr std::array<const char *, 8> kCalloutNameTable{
    "Rectangular", "Circular", "DottedCloud", "DottedCircular", "Cloud", "SharpEdged", "Bang", "Pow"};

} // namespace

RKCalloutFactory &RKCalloutFactory::sharedInstance()
{
    static RKCalloutFactory factory;
    return factory;
}

QString RKCalloutFactory::artNameForType(int32_t type)
{
    if (type < 0 || type >= int32_t(kCalloutNameTable.size()))
        return {};
    return QString::fromLatin1(kCalloutNameTable[size_t(type)]);
}

std::shared_ptr<RKCallout> RKCalloutFactory::readCallout(int32_t type) const
{
    const QString path =
        platform::Bundle::mainBundle().pathForResource(artNameForType(type), QStringLiteral("svg"));
    if (path.isEmpty())
        qCWarning(lcCalloutFactory) << "No art for the callout kind" << artNameForType(type);
    if (isPictureType(type)) {
        auto callout = std::make_shared<RKCallout>(nullptr, nullptr);
        callout->setPicture(path.isEmpty() ? nullptr : platform::SvgImage::imageWithContentsOfFile(path));
        callout->updateSize(callout->unifiedPath().bounds().size());
        return callout;
    }
    return RKCalloutBuilder(path).makeCallout();
}

std::shared_ptr<RKCallout> RKCalloutFactory::createCallout(int32_t type)
{
    if (artNameForType(type).isEmpty())
        return nullptr;
    // This reference into the hash stays valid while the art is read, because readCallout does not
    // touch mPrototypes.
    auto &prototype = mPrototypes[type];
    if (!prototype)
        prototype = readCallout(type);
    auto callout = std::make_shared<RKCallout>(nullptr, nullptr);
    callout->takePartsFrom(*prototype);
    callout->updateSize(prototype->size());
    return callout;
}
