#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>

namespace platform {
class UserDefaults;
}

// The settings of the helper's captures and recordings: pushed by the main application while it is
// linked, kept in the helper's own settings for the times it runs alone, and rebuilt from what was kept
// with a default for whatever is missing. The values the helper was asked to keep for the main
// application while it was away wait here until it links.
class RKHelperSettings {
public:
    explicit RKHelperSettings(platform::UserDefaults &defaults) : mDefaults(defaults) {}

    // A stored dictionary rebuilt: a stored value wins, otherwise the default; empty when none is stored.
    static QVariantMap capturePropertiesFromUserDefaultsDictionary(const QVariant &stored);
    static QVariantMap recordingPropertiesFromUserDefaultsDictionary(const QVariant &stored);

    const QVariantMap &captureProperties() const { return mCaptureProperties; }
    bool hasCaptureProperties() const { return mHasCaptureProperties; }
    void setCaptureProperties(const QVariantMap &properties, bool present = true);
    void setCaptureProperty(const QString &key, const QVariant &value)
    {
        mCaptureProperties.insert(key, value);
    }
    const QVariantMap &recordingProperties() const { return mRecordingProperties; }
    bool hasRecordingProperties() const { return mHasRecordingProperties; }
    void setRecordingProperties(const QVariantMap &properties, bool present = true);
    void setRecordingProperty(const QString &key, const QVariant &value)
    {
        mRecordingProperties.insert(key, value);
    }
    void changePackageLocation(const QString &path);
    // Into the helper's settings file; the ones never pushed are left as they are.
    void save();

    const QVariantMap &helperProperties() const { return mHelperProperties; }
    void keepForTheMainApplication(const QString &key, const QVariant &value)
    {
        mHelperProperties.insert(key, value);
    }
    QVariantMap takeHelperProperties() { return std::exchange(mHelperProperties, {}); }
    void clearHelperProperties() { mHelperProperties.clear(); }

private:
    platform::UserDefaults &mDefaults;
    QVariantMap mCaptureProperties;
    bool mHasCaptureProperties = false;
    QVariantMap mRecordingProperties;
    bool mHasRecordingProperties = false;
    QVariantMap mHelperProperties;
};
