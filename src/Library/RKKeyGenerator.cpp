#include "Library/RKKeyGenerator.h"

#include "Platform/Foundation/UserDefaults.h"

QString RKKeyGenerator::generateDocumentKey()
{
    const int64_t count = ++mDocumentKeyCount;
    mKeyCountIsDirty = true;
    return QStringLiteral("Document") + QString::number(count);
}

QString RKKeyGenerator::generateCollectionKey()
{
    const int64_t count = ++mCollectionKeyCount;
    mKeyCountIsDirty = true;
    return QStringLiteral("Collection") + QString::number(count);
}

QString RKKeyGenerator::generateAccountIdKey()
{
    return generateAccountIdKey(platform::UserDefaults::standardUserDefaults());
}

QString RKKeyGenerator::generateAccountIdKey(platform::UserDefaults &defaults)
{
    const int64_t count = ++mAccountIdKeyCount;
    defaults.setObject(static_cast<qlonglong>(count), kLastAccountKeyCountKey);
    return QString::number(count);
}
