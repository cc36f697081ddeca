#include "Library/RKKeyGenerator.h"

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
