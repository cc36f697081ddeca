/*
 * Keeps a fixed table that pairs component descriptions with factory functions. Both public calls
 * search it through find(), so a description reported as existing is also one that can be
 * instantiated.
 */
#include "Platform/Audio/AudioComponents.h"

#include "Platform/Audio/OutputUnits.h"
#include "Platform/Audio/VarispeedUnit.h"

#include <functional>

namespace platform::audio {

namespace {
struct Component {
    ComponentDescription description;
    std::unique_ptr<AudioUnit> (*make)(const ComponentDescription &);
};

template <typename Unit> std::unique_ptr<AudioUnit> make(const ComponentDescription &description)
{
    return std::make_unique<Unit>(description);
}

// The order matters: the first match wins, so asking for type "auou" with subtype 0 gives the "def
// " unit, not "genr". The trailing space in "def " is part of the code.
const Component kComponents[] = {
    {{fourCharCode("aufc"), fourCharCode("vari"), fourCharCode("appl"), 0, 0}, make<VarispeedUnit>},
    {{fourCharCode("auou"), fourCharCode("def "), fourCharCode("appl"), 0, 0}, make<DeviceOutputUnit>},
    {{fourCharCode("auou"), fourCharCode("genr"), fourCharCode("appl"), 0, 0}, make<GenericOutputUnit>},
};

// A zero in the wanted description matches anything in that field; the remaining two fields of a
// description are not compared.
bool matches(const ComponentDescription &wanted, const ComponentDescription &have)
{
    auto field = [](quint32 want, quint32 is) { return want == 0 || want == is; };
    return field(wanted.componentType, have.componentType) &&
           field(wanted.componentSubType, have.componentSubType) &&
           field(wanted.componentManufacturer, have.componentManufacturer);
}

const Component *find(const ComponentDescription &description)
{
    for (const Component &component : kComponents)
        if (matches(description, component.description))
            return &component;
    return nullptr;
}
} // namespace

bool componentExists(const ComponentDescription &description)
{
    return find(description) != nullptr;
}

std::unique_ptr<AudioUnit> instantiateComponent(const ComponentDescription &description)
{
    const Component *component = find(description);
    // The unit is given the table's full description rather than the caller's, which may hold
    // zeros as wildcards.
    return component ? component->make(component->description) : nullptr;
}

} // namespace platform::audio
