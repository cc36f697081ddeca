#pragma once

#include <QImage>
#include <QWidget>

// A horizontal bar drawn from a left, a centre and a right image, with a second set while its window is
// not the main window. The images keep their heights and stand on the bottom edge; only the centre is
// stretched, across the width between the caps.
class RKStripeView : public QWidget {
    Q_OBJECT

public:
    explicit RKStripeView(QWidget *parent = nullptr);

    // Neither setter redraws by itself.
    void setImageAtLeft(const QImage &left, const QImage &centre, const QImage &right);
    void setDisabledImageAtLeft(const QImage &left, const QImage &centre, const QImage &right);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QImage mLftImg, mCentrImg, mRgtImg;
    QImage mLftDisImg, mCentrDisImg, mRgtDisImg;
};
