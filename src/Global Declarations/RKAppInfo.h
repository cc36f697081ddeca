#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

// The information of an application bundle: on this desktop a folder whose Info.plist describes the
// program (the resources folder of an installed program is one).
class RKAppInfo {
public:
    explicit RKAppInfo(QVariantMap infoDictionary) : mInfoDictionary(std::move(infoDictionary)) {}

    // Nothing when no folder is at the path; a folder without an Info.plist has an empty dictionary.
    static std::shared_ptr<RKAppInfo> initWithApplicationAtPath(const QString &path);
    static std::shared_ptr<RKAppInfo> initWithInfoDictionary(const QVariantMap &infoDictionary);

    // The short version as text; "(null)" when the bundle has none.
    QString appVersion() const;
    const QVariantMap &infoDictionary() const { return mInfoDictionary; }

private:
    QVariantMap mInfoDictionary;
};
