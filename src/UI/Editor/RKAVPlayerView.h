#pragma once

#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoSink>
#include <QWidget>

class QVideoFrame;

// Shows a player's video: the frames reach a sink of its own and are painted scaled to fit, centred on
// black. It works on any window system Qt draws widgets on, offscreen included, and inside other views.
class RKAVPlayerView : public QWidget {
    Q_OBJECT

public:
    explicit RKAVPlayerView(QWidget *parent = nullptr);
    ~RKAVPlayerView() override;

    // The view takes the player's video output; none lets the last one go and clears the picture.
    void setPlayer(QMediaPlayer *player);
    QMediaPlayer *player() const { return mPlayer; }
    // The frame on screen; null before the first one.
    const QImage &currentImage() const { return mImage; }
    // Where the frame is drawn inside the view.
    QRect videoRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void frameChanged(const QVideoFrame &frame);

    QPointer<QMediaPlayer> mPlayer;
    QVideoSink mSink;
    QImage mImage;
};
