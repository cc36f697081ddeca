#include "Global Declarations/RKAppInfo.h"

#include "Platform/Foundation/Bundle.h"

#include <QFileInfo>

std::shared_ptr<RKAppInfo> RKAppInfo::initWithApplicationAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return nullptr;
    return std::make_shared<RKAppInfo>(platform::Bundle(path).infoDictionary());
}

std::shared_ptr<RKAppInfo> RKAppInfo::initWithInfoDictionary(const QVariantMap &infoDictionary)
{
    return std::make_shared<RKAppInfo>(infoDictionary);
}

QString RKAppInfo::appVersion() const
{
    const QVariant version = mInfoDictionary.value(platform::kBundleShortVersionKey);
    return version.isValid() ? version.toString() : QStringLiteral("(null)");
}
