#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Pasteboard type names of the in-app pasteboard.
inline const QString kRavikCopiedAnnotationDrawObjectType =
    QStringLiteral("RavikCopiedAnnotationDrawObjectType");
inline const QString kRavikImageAnnotationType = QStringLiteral("RavikImageAnnotationType");
inline const QString kRavikDocumentType = QStringLiteral("RavikDocumentType");

// The application's private pasteboard: one list per declared type, for what cannot travel through the
// system clipboard (live annotation objects, library documents). Lists keep their elements as given:
// an object stored here is the object itself, so later changes to it show in a later paste.
class RKPasteboard {
public:
    static RKPasteboard &pasteboard();

    RKPasteboard(const RKPasteboard &) = delete;
    RKPasteboard &operator=(const RKPasteboard &) = delete;

    // Discards every stored list and makes these the declared types. The owner is not used.
    void declareTypes(const QStringList &types, const void *owner = nullptr);
    // Drops the stored lists; the declared types stay.
    void clearPasteboard();
    // Stores the list under a declared type; an undeclared type is ignored.
    void setPropertyList(const QVariantList &list, const QString &type);
    // The list stored under a declared type; none for an undeclared type or when nothing was stored.
    std::optional<QVariantList> propertyListForType(const QString &type) const;
    bool isValidPasteboardType(const QString &type) const;

private:
    RKPasteboard() = default;

    QStringList mPasteboardTypes;
    QVariantMap mCopiedData;
};
