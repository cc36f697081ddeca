#include "Library/RKKeyGenerator.h"

#include "Platform/Foundation/UserDefaults.h"

QString RKKeyGenerator::generateDocumentKey()
{
    ++mDocumentKeyCount;
    mKeyCountIsDirty = true;
    return QStringLiteral("Document") + QString::number(mDocumentKeyCount);
}

QString RKKeyGenerator::generateCollectionKey()
{
    ++mCollectionKeyCount;
    mKeyCountIsDirty = true;
    return QStringLiteral("Collection") + QString::number(mCollectionKeyCount);
}

QString RKKeyGenerator::generateAccountIdKey()
{
    return generateAccountIdKey(platform::UserDefaults::standardUserDefaults());
}

QString RKKeyGenerator::generateAccountIdKey(platform::UserDefaults &defaults)
{
    ++mAccountIdKeyCount;
    defaults.setObject(static_cast<qlonglong>(mAccountIdKeyCount), kLastAccountKeyCountKey);
    return QString::number(mAccountIdKeyCount);
}
