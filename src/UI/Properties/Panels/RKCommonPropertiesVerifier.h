#pragma once

#include <QList>
#include <QVariantList>
#include <memory>

class RKCommonPropertiesHandler;
class RKDrawableObject;

// Whether the annotations of a mixed selection share a style value: a shared value is shown in the common
// panel's control, a difference as the control's mixed display. Colours, the colour stop and the blur
// intensity are not compared; their controls keep what the panel last showed.
class RKCommonPropertiesVerifier {
public:
    static void checkIfAllPropAreEqualAndUpdate(RKCommonPropertiesHandler &panel,
                                                const QList<std::shared_ptr<RKDrawableObject>> &objects);
    // At most one value, or all the same as whole numbers (2.4 and 2.6 count as equal).
    static bool isAllPropValueSame(const QVariantList &values);
};
