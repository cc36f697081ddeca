#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

class RKCallout;

// Makes callouts of a kind from the art of that kind. The art of each kind is read once; every callout
// gets its own copy of the parts.
class RKCalloutFactory {
public:
    static RKCalloutFactory &sharedInstance();

    // The art's resource name of a kind; empty for a number no kind has.
    static QString artNameForType(int32_t type);
    static bool isPictureType(int32_t type) { return type == 6 || type == 7; }

    // A new callout of the kind, on no layer and of no type yet (the properties give it); none for a
    // number no kind has.
    std::shared_ptr<RKCallout> createCallout(int32_t type);

private:
    RKCalloutFactory() = default;
    std::shared_ptr<RKCallout> readCallout(int32_t type) const;

    QHash<int32_t, std::shared_ptr<RKCallout>> mPrototypes;
};
