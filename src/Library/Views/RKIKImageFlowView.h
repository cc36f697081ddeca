#pragma once

#include <QPointer>
#include <QPolygonF>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QItemSelectionModel;
class RKBrowserModel;
class RKThumbnailLoader;

// The cover flow: the shown collection's documents as a row of covers turned towards the selected one in
// the middle. Only the covers near the selection are painted, each through a perspective mapping of its
// thumbnail; the row glides to a new selection. At most one document is selected.
class RKIKImageFlowView : public QWidget {
    Q_OBJECT

public:
    // Covers painted on each side of the selected one.
    static constexpr int kSideCovers = 7;
    static constexpr int kLargestCover = 256;

    RKIKImageFlowView(RKBrowserModel *model, RKThumbnailLoader *loader, QWidget *parent = nullptr);

    void setSelectionModel(QItemSelectionModel *selection);
    // The selected row, -1 when none.
    int selectedIndex() const;
    // Selects the row as the user would (the selection's owner hears of it).
    void selectIndex(int row);
    // Where the row stands now, in rows (fractional while it glides).
    double position() const { return mPosition; }
    bool isGliding() const { return mGlide.state() == QAbstractAnimation::Running; }
    // The side of the selected cover, and the cover a point of the view falls on (-1 when none).
    int coverSide() const;
    int indexAt(QPointF point) const;
    // The outline of a row's cover as last painted; empty when it was not painted.
    QPolygonF coverOutline(int row) const;
    void setFileDropHandler(std::function<bool(const QStringList &paths)> handler)
    {
        mFileDropHandler = std::move(handler);
    }

signals:
    void doubleClicked(int row);
    // Delete or Backspace; option when Alt was held.
    void deleteRequested(bool option);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Cover {
        int row;
        QPolygonF outline;
    };
    // The cover's four corners for its distance from the middle, in rows.
    QPolygonF quadFor(double offset, int side) const;
    void glideTo(int row);
    void followModel();
    void startDrag(int row);

    RKBrowserModel *mModel;
    RKThumbnailLoader *mLoader;
    QPointer<QItemSelectionModel> mSelection;
    QVariantAnimation mGlide;
    double mPosition = 0.0;
    int mWheelSteps = 0;
    QPoint mPressPoint;
    int mPressedRow = -1;
    // Painted nearest last, so hit tests walk it backwards.
    QList<Cover> mCovers;
    std::function<bool(const QStringList &)> mFileDropHandler;
};
