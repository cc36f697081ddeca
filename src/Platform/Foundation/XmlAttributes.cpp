#include "Platform/Foundation/XmlAttributes.h"

#include <algorithm>

namespace platform {

namespace {

bool nameBefore(const XmlAttributes::Entry &entry, const QString &name)
{
    return entry.first < name;
}

} // namespace

void XmlAttributes::insert(const QString &name, const QString &value)
{
    if (mEntries.isEmpty() || mEntries.constLast().first < name) {
        mEntries.append({name, value});
        return;
    }
    const auto at = std::lower_bound(mEntries.begin(), mEntries.end(), name, nameBefore);
    if (at != mEntries.end() && at->first == name)
        at->second = value;
    else
        mEntries.insert(at, {name, value});
}

const XmlAttributes::Entry *XmlAttributes::find(const QString &name) const
{
    const auto at = std::lower_bound(mEntries.cbegin(), mEntries.cend(), name, nameBefore);
    return at != mEntries.cend() && at->first == name ? &*at : nullptr;
}

} // namespace platform
