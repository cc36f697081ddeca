#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QToolButton>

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
    static constexpr double kTitleStrip = 12.0;

    void setCIImage(const QImage &image) { mCIImage = image; }
    const QImage &getCIImage() const { return mCIImage; }
    void setDeactiveState(bool deactive) { mIsDeactive = deactive; }
    bool isDeactive() const { return mIsDeactive; }

    // The plate and the thumbnail's rectangles for a cell frame whose title takes the strip's height.
    static QRectF plateRect(const QRectF &frame, double titleStrip = kTitleStrip);
    QRectF thumbnailRect(const QRectF &frame, double titleStrip = kTitleStrip) const;
    // The cell that shows a thumbnail of this size whole, clear of the plate's edges, above a title strip.
    static QSize cellSizeFor(QSize thumbnail, double titleStrip = kTitleStrip);
    void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, bool on, const QString &title) const;
    // The same with a title of one or more lines in the font, in a strip of the given height.
    void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, bool on, const QString &title,
                               const QFont &font, double titleStrip) const;

private:
    QImage mCIImage;
    bool mIsDeactive = false;
};

// A button of a thumbnail grid that draws itself as its cell: its icon is the thumbnail, its text the
// title (a line break starts a second line) in its own font, its checked state the cell's, and it is
// deactivated while disabled.
class RKButtonCellButton : public QToolButton {
public:
    explicit RKButtonCellButton(QWidget *parent = nullptr);
    // The title strip's height (the cell's 12 points unless set).
    void setTitleStrip(double height);
    double titleStrip() const { return mTitleStrip; }
    // The cell as it draws now.
    const RKButtonCell &cell();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RKButtonCell mCell;
    double mTitleStrip = RKButtonCell::kTitleStrip;
};
