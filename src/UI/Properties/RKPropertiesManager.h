#pragma once

#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

inline const QString kProperties = QStringLiteral("kProperties");
inline const QString kShadowProperty = QStringLiteral("kShadowProperty");
inline const QString kStyleProperty = QStringLiteral("kStyleProperty");
inline const QString kTypeKeys = QStringLiteral("kTypeKeys");
inline const QString kVersion = QStringLiteral("kVersion");
// The resource and the user default holding the per-panel default styles.
inline const QString kDefaultPropertiesName = QStringLiteral("DefaultProperties");

// The default style of every property panel: the shipped "DefaultProperties" resource merged with the
// styles the user last left in each panel (user default "DefaultProperties"). Entries are found by a key
// path "<panel name>.<sub key>"; colours are stored as colour strings so that an entry is a plain property
// list.
class RKPropertiesManager {
public:
    static RKPropertiesManager &sharedPropertiesManager();

    RKPropertiesManager(const RKPropertiesManager &) = delete;
    RKPropertiesManager &operator=(const RKPropertiesManager &) = delete;

    // The style at the key path, colours as colour objects and kVersion added; empty when neither source
    // has one.
    QVariantMap propertiesForKeyPath(const QString &keyPath);
    // Stores the style in the user default, keeping the other entries, and synchronises at once.
    void saveProperties(const QVariantMap &properties, const QString &keyPath);

    void loadPropertyDefault();
    static QVariantMap convertColorsToString(const QVariantMap &style);
    static QVariantMap convertStringToColor(const QVariantMap &entry);

private:
    RKPropertiesManager() = default;

    std::once_flag mLoaded;
    QVariantMap mDefaultsDict;
};

// Posted by an annotation whose style changed outside its panel (a font size scaled by a resize), with the
// annotation as object; the panels follow it.
inline const QString kAnnotationPropertyChangedFromModalNotification =
    QStringLiteral("kAnnotationPropertyChangedFromModalNotification");
