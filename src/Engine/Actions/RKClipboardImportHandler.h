#pragma once

#include "Engine/Actions/RKBaseAction.h"

#include <QString>
#include <QStringList>

inline const QString kClipboardDelgateKey = QStringLiteral("ClipboardDelgateKey");

// The library browser's side of an import from the clipboard: it imports the files handed to it.
class RKClipboardImportDelegate {
public:
    virtual ~RKClipboardImportDelegate() = default;
    virtual void setData(const QStringList &paths) = 0;
};

// The image kind of a file as the image reader sees its content ("png", "jpeg", "tiff", "bmp", "gif",
// "pdf"); empty when it is no image the reader knows.
QString getImageKind(const QString &path);

// Import from the clipboard: files on it go to the library browser (the delegate under
// "ClipboardDelgateKey", a RKClipboardImportDelegate pointer); image data becomes a new image document.
class RKClipboardImportHandler : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;

    QString className() const override { return QStringLiteral("RKClipboardImportHandler"); }
    // Whether the import command is enabled for what the clipboard holds now.
    static bool shouldImportFromClipboardEnabled();
    void executeActionWithInfo(const QVariantMap &info) override;
    // A movie by its extension (exactly as written) that exists, or an image of one of the five kinds.
    static bool isValidRavikImportFormat(const QString &path);
};

Q_DECLARE_METATYPE(RKClipboardImportDelegate *)
