#pragma once

#include "Platform/Printing/PrintInfo.h"

#include <QVariantMap>
#include <QWidget>

#include <memory>

class QButtonGroup;

inline const QString kCanvasScalingSummaryName = QStringLiteral("Canvas Scaling");

// The print dialog's page that chooses how the canvas goes onto the paper: at its own size over as many
// pages as it takes (tag 0) or scaled to fit the paper (tag 1), written into the print info as pagination.
class RKPrintPanelAcessoryController : public QWidget {
    Q_OBJECT

public:
    explicit RKPrintPanelAcessoryController(QWidget *parent = nullptr);

    std::shared_ptr<platform::PrintInfo> representedObject() const { return mPrintInfo; }
    // Takes the print info of the job and selects scaling to fit.
    void setRepresentedObject(std::shared_ptr<platform::PrintInfo> printInfo);
    void scaleTypeAction();
    int selectedTag() const;
    void selectTag(int tag);

    // Automatic pagination when the flag is set, fit when not.
    void setHorizontalPagination(bool automatic);
    void setverticalPagination(bool automatic);
    int horizontalPagination() const;
    int verticalPagination() const;
    static QStringList keyPathsForValuesAffectingPreview();
    // One summary entry: the name "Canvas Scaling" and the chosen scaling's description.
    QList<QVariantMap> localizedSummaryItems() const;

private:
    QButtonGroup *mScaleTypeMatrix = nullptr;
    std::shared_ptr<platform::PrintInfo> mPrintInfo;
};
