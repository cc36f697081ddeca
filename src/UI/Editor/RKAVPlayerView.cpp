/*
 * Receives a player's frames through its own video sink, keeps the latest valid one as an image
 * and paints it scaled on black. A change of player clears the picture first.
 */
#include "UI/Editor/RKAVPlayerView.h"

#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>

RKAVPlayerView::RKAVPlayerView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&mSink, &QVideoSink::videoFrameChanged, this, &RKAVPlayerView::frameChanged);
}

RKAVPlayerView::~RKAVPlayerView()
{
    // Takes the sink away from the player before the member is destroyed.
    setPlayer(nullptr);
}

void RKAVPlayerView::setPlayer(QMediaPlayer *player)
{
    if (mPlayer == player)
        return;
    // An output that the old player was given elsewhere meanwhile is left alone.
    if (mPlayer && mPlayer->videoSink() == &mSink)
        mPlayer->setVideoSink(nullptr);
    mPlayer = player;
    mImage = QImage();
    if (mPlayer)
        mPlayer->setVideoSink(&mSink);
    update();
}

void RKAVPlayerView::frameChanged(const QVideoFrame &frame)
{
    // An empty frame comes when the pipeline stops; the last picture stays, as a paused player shows it.
    if (!frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    mImage = std::move(image);
    update();
}

QRect RKAVPlayerView::videoRect() const
{
    if (mImage.isNull())
        return {};
    // A 1920x1080 frame in an 800x600 view becomes 800x450, placed at (0, 75).
    const QSize size = mImage.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void RKAVPlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (mImage.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(videoRect(), mImage);
}
