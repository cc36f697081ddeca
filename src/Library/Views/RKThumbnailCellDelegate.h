#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class RKBrowserModel;
class RKThumbnailLoader;

// Paints one cell of the grid: the thumbnail fitted into the image area (a placeholder until the loader
// has it), the elided title under it and, on movies whose thumbnail is in, the movie badge. No widget per
// cell.
class RKThumbnailCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kTitleBand = 13;
    static constexpr int kMargin = 6;

    RKThumbnailCellDelegate(RKBrowserModel *model, RKThumbnailLoader *loader, QObject *parent = nullptr);

    // The side of the square image area, in device-independent pixels.
    int imageSide() const { return mImageSide; }
    void setImageSide(int side) { mImageSide = side; }
    // The zoom 0 to 1 as the side of the image area.
    static int imageSideForZoom(double zoom);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where the image area and the title band of a cell lie.
    QRect imageRect(const QRect &cell) const;
    QRect titleRect(const QRect &cell) const;
    // The thumbnail's size inside an image area, aspect kept: wide pictures take the width, the others
    // the height.
    static QSizeF displaySize(QSizeF picture, QSizeF area);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // The edited title goes to whoever renames documents; the model itself is not written.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void titleDidChange(int row, const QString &title) const;

private:
    const QPixmap &movieBadge() const;

    RKBrowserModel *mModel;
    RKThumbnailLoader *mLoader;
    int mImageSide = 120;
    mutable QPixmap mMovieBadge;
};
