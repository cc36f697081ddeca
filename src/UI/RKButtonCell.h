#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// One cell of the filter and edge thumbnail grids: a background plate (the selected one for a cell that is
// on and has a thumbnail, the "_dis" ones while deactivated), the thumbnail fitted into it and never
// enlarged, and the title in a 12-point strip along the bottom.
class RKButtonCell {
public:
    static inline const QString kPlateImage = QStringLiteral("filter_thumbnail_bg.png");
    static inline const QString kSelectedPlateImage = QStringLiteral("filter_thumbnail_bg_sel.png");
    static inline const QString kDisabledPlateImage = QStringLiteral("filter_thumbnail_bg_dis.png");
    static inline const QString kSelectedDisabledPlateImage =
        QStringLiteral("filter_thumbnail_bg_sel_dis.png");

    void setCIImage(const QImage &image) { mCIImage = image; }
    const QImage &getCIImage() const { return mCIImage; }
    void setDeactiveState(bool deactive) { mIsDeactive = deactive; }
    bool isDeactive() const { return mIsDeactive; }

    // The plate and the thumbnail's rectangles for a cell frame.
    static QRectF plateRect(const QRectF &frame);
    QRectF thumbnailRect(const QRectF &frame) const;
    void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, bool on, const QString &title) const;

private:
    QImage mCIImage;
    bool mIsDeactive = false;
};
