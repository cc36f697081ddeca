#pragma once

#include <QImage>
#include <QPushButton>

// A button of irregular shape: it takes a click only where its image is not transparent, so clicks on the
// clear parts reach what lies behind it. The image lies at the button's origin at its natural size.
class RKButton : public QPushButton {
    Q_OBJECT

public:
    explicit RKButton(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return mImage; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    QImage mImage;
};
