#pragma once

#include <QAbstractButton>
#include <QImage>

// A button that is its picture: the image, and the alternate image while it is held down. It takes the
// size of its image.
class RKImageButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RKImageButton(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setAlternateImage(const QImage &image);
    const QImage &image() const { return mImage; }
    const QImage &alternateImage() const { return mAlternateImage; }
    // The names the two images were looked up by, for telling which are shown.
    void setImageNames(const QString &image, const QString &alternate);
    const QString &imageName() const { return mImageName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage mImage;
    QImage mAlternateImage;
    QString mImageName;
};
