#pragma once

#include "Platform/Imaging/CIFilterDescription.h"

#include <QList>
#include <QString>
#include <memory>

namespace platform {

class CIFilter;

// One filter of the table: its description and how to make one.
struct CIFilterRegistration {
    const CIFilterDescription &(*description)();
    std::shared_ptr<CIFilter> (*create)();
};

// Every filter the layer has, one entry each; a new filter is one class and one line in this table.
const QList<CIFilterRegistration> &ciFilterRegistrations();
const CIFilterRegistration *ciFilterRegistration(const QString &name);

} // namespace platform
