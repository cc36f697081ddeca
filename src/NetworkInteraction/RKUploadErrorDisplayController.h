#pragma once

#include "UI/RKPublishErrorDisplayController.h"

#include <QIcon>

class QWidget;

// The sheet shown when some items of an upload failed: the service and the kind of document in the heading
// and explanation, and one line per failed document with its title and the reason.
class RKUploadErrorDisplayController : public RKPublishErrorDisplayController {
    Q_OBJECT

public:
    explicit RKUploadErrorDisplayController(QObject *parent = nullptr);

    void initializeErrorDisplayWindowForSite(const QString &siteId);
    // A sheet on the window; a sheet already up there is closed first.
    void displayErrorDisplaySheetForWindow(QWidget *window);
    QVariant objectValue(const QString &columnIdentifier, int row) const override;
    // The text of a row's "Description" cell.
    QString descriptionOfRow(int row) const;
    // The picture of every row's "Icon" cell.
    static QIcon alertImage();

private:
    QString mSiteId;
};
