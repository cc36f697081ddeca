#pragma once

#include "Platform/Imaging/CIFilterDescription.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class CIFilter;

// One filter of the table: its description and how to make one.
struct CIFilterRegistration {
    const CIFilterDescription *description;
    std::function<std::shared_ptr<CIFilter>()> create;
};

// Every filter the layer has, one entry each: the filters of their own classes, then every row of the
// kernel parameter tables.
const QList<CIFilterRegistration> &ciFilterRegistrations();
const CIFilterRegistration *ciFilterRegistration(const QString &name);

} // namespace platform
