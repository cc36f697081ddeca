#pragma once

#include "Effects/RKEffect.h"
#include "Platform/Imaging/CIFilter.h"

#include <QVariantMap>
#include <memory>
#include <optional>

// One item of a filter group: the filter chosen by a numeric id (0 to 5 the adjustments, 6 to 32 the
// filters) and the values of its inputs, applied to an image and cropped back to the image's extent.
// Every input change registers its undo on the item's undo manager and tells its group.
class RKFilter : public RKEffect {
public:
    // info: one entry, filter id → property dictionary (or a null value: no properties yet).
    explicit RKFilter(const QVariantMap &info);

    QString className() const override { return QStringLiteral("RKFilter"); }

    // A new filter for the id with its defaults and presets set; null for id 6 and ids outside 0 to 32.
    static std::shared_ptr<platform::CIFilter> getFilterWithId(const QString &filterId);
    static std::shared_ptr<platform::CIFilter> getFilterWithName(const QString &name);

    QString filterId() const { return mFilterId; }
    // A null value changes nothing; otherwise every key is copied in, colour strings under "inputColor"
    // becoming colours. Keys not in the argument stay.
    void setProperties(const QVariant &properties);
    std::optional<QVariantMap> getProperties() const { return mFilterProperty; }

    // input["InputImage"] filtered; the input itself when there is nothing to apply, or when the filter
    // gives no image (logged once).
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;

    QStringList bindableKeyPaths() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    // The sixteen keys the panels bind to.
    static const QStringList &accessorKeys();

private:
    QVariant storedForm(const QString &key, const QVariant &outside) const;

    std::shared_ptr<platform::CIFilter> mFilter;
    QString mFilterId;
    std::optional<QVariantMap> mFilterProperty;
    mutable bool mReportedNoImage = false;
};
