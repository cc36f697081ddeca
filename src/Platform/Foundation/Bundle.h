#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// A folder of resources with an Info.plist describing it.
//
// The main bundle's folder is, first found wins: the folder named by the environment variable
// RAVIK_RESOURCES_DIR; <program folder>/../share/ravik/resources (the installed layout);
// <program folder>/resources (a program run from where it was built or unpacked).
class Bundle {
public:
    explicit Bundle(QString resourcePath);

    static const Bundle &mainBundle();

    const QString &resourcePath() const { return mResourcePath; }

    // Path of the resource "name.type" (type may be empty, or already part of name), optionally in a
    // subfolder; empty when there is no such file.
    QString pathForResource(const QString &name, const QString &type, const QString &subdirectory = {}) const;

    // The Info.plist dictionary; empty when it is missing or unreadable (logged).
    const QVariantMap &infoDictionary() const { return mInfo; }
    QVariant objectForInfoDictionaryKey(const QString &key) const { return mInfo.value(key); }
    QString bundleIdentifier() const;

private:
    QString mResourcePath;
    QVariantMap mInfo;
};

inline const QString kBundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
inline const QString kBundleShortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString kBundleVersionKey = QStringLiteral("CFBundleVersion");

} // namespace platform
