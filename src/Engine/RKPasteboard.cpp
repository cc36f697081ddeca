#include "Engine/RKPasteboard.h"

RKPasteboard &RKPasteboard::pasteboard()
{
    // Function-local statics are created once, under the compiler's lock.
    static RKPasteboard instance;
    return instance;
}

void RKPasteboard::declareTypes(const QStringList &types, const void *)
{
    clearPasteboard();
    mPasteboardTypes = types;
}

void RKPasteboard::clearPasteboard()
{
    mCopiedData.clear();
}

void RKPasteboard::setPropertyList(const QVariantList &list, const QString &type)
{
    if (!isValidPasteboardType(type))
        return;
    mCopiedData.insert(type, list);
}

std::optional<QVariantList> RKPasteboard::propertyListForType(const QString &type) const
{
    if (!isValidPasteboardType(type))
        return std::nullopt;
    auto it = mCopiedData.constFind(type);
    if (it == mCopiedData.constEnd())
        return std::nullopt;
    return it->toList();
}

bool RKPasteboard::isValidPasteboardType(const QString &type) const
{
    return mPasteboardTypes.contains(type);
}
