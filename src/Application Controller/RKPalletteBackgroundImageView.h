#pragma once

#include <QWidget>

// The ground of the palette column's organizer page: the middle picture stretched over the whole view and
// the one-pixel border picture along its bottom edge, both in their pale forms while the window is not the
// active one.
class RKPalletteBackgroundImageView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    static QString middleImageName(bool active);
    static QString borderImageName(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
