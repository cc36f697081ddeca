/*
 * Paints a translucent callout bubble that fades itself in, then fades out and closes on a timer.
 * showSpotlightPointingAt picks the side and horizontal place, stores both for paintEvent, and
 * passes the corner to showSpotlightAtPoint, which starts the fade and the one-shot timer that
 * leads to closeSpotlight. The size is settled in the constructor, so the placement arithmetic can
 * rely on it before the window is shown.
 */
#include "Helper/StatusSpotlightController.h"

#include "Platform/Foundation/Localization.h"

#include <QLocale>

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int kFadeMs = 1000;
constexpr int kShowMs = 6000;

QFont calloutFont()
{
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPixelSize(30);
    return font;
}
} // namespace

StatusSpotlightController::StatusSpotlightController()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.0);
    const QString text = platform::localized(QStringLiteral("Start_Capturing"));
    const int textWidth = QFontMetrics(calloutFont()).horizontalAdvance(text);
    const QStringList languages = QLocale().uiLanguages();
    // A regional tag such as "fr-CA" is cut to "fr", the form extraWidthForLanguage compares with.
    const QString language = languages.isEmpty() ? QString() : languages.first().left(2);
    resize(textWidth + 60 + extraWidthForLanguage(language), 80);
}

StatusSpotlightController::~StatusSpotlightController() = default;

int StatusSpotlightController::extraWidthForLanguage(const QString &language)
{
    if (language == QLatin1String("fr"))
        return 50;
    if (language == QLatin1String("de"))
        return 20;
    return 0;
}

void StatusSpotlightController::showSpotlightAtPoint(QPoint topLeft)
{
    // The timer is created once and never cleared, so its existence marks a callout that was
    // already shown, even after it closed.
    if (mAutoDisposeTimer)
        return;
    move(topLeft);
    show();
    raise();
    auto *fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
    fadeIn->setDuration(kFadeMs);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    mAutoDisposeTimer = new QTimer(this);
    mAutoDisposeTimer->setSingleShot(true);
    connect(mAutoDisposeTimer, &QTimer::timeout, this, &StatusSpotlightController::closeSpotlight);
    mAutoDisposeTimer->start(kShowMs);
}

void StatusSpotlightController::showSpotlightPointingAt(QRect item, QRect screen)
{
    constexpr int kPointHalf = 10;
    constexpr int kCorner = 12;
    const QPoint centre = item.center();
    mPointsDown = centre.y() > screen.center().y();
    // The inner std::max keeps the upper bound from falling below the lower, as std::clamp
    // requires, when the callout is wider than the screen. On a screen from 0 to 1919, with width
    // 300 and an item centred at 1900, x is 1870 cut to 1620.
    const int x = std::clamp(centre.x() - mPointX, screen.left(),
                             std::max(screen.left(), screen.right() + 1 - width()));
    // In that example the point moves to 280, cut to 278, so its base stays clear of the rounded
    // corner.
    mPointX = std::clamp(centre.x() - x, kCorner + kPointHalf, width() - kCorner - kPointHalf);
    const int y = mPointsDown ? item.top() - height() : item.bottom() + 1;
    showSpotlightAtPoint(QPoint(x, y));
}

void StatusSpotlightController::closeSpotlight()
{
    if (mAutoDisposeTimer)
        mAutoDisposeTimer->stop();
    auto *fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
    fadeOut->setDuration(kFadeMs);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, &QWidget::close);
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void StatusSpotlightController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A rounded bubble with a point towards the tray item, in place of the three callout pictures.
    // The point on the edge towards the item: the top one for an item above, the bottom one below.
    const double top = mPointsDown ? 0.5 : 10.5;
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, top, width() - 1, height() - 11), 12, 12);
    QPainterPath point;
    // The base lies half a pixel inside the body, so united() merges both into one outline: at
    // height 80 and pointing up, the body starts at 10.5 and the base is at 11.
    const double edge = mPointsDown ? height() - 11 : 11;
    point.moveTo(mPointX - 10, edge);
    point.lineTo(mPointX, mPointsDown ? height() : 0);
    point.lineTo(mPointX + 10, edge);
    point.closeSubpath();
    painter.setPen(QColor(200, 200, 200));
    painter.setBrush(QColor(255, 255, 255, 240));
    painter.drawPath(bubble.united(point));
    painter.setFont(calloutFont());
    painter.setPen(QColor::fromRgbF(0.294f, 0.156f, 0.39f, 1.0f));
    painter.drawText(QRect(0, mPointsDown ? 0 : 10, width(), height() - 10), Qt::AlignCenter,
                     platform::localized(QStringLiteral("Start_Capturing")));
}

void StatusSpotlightController::mousePressEvent(QMouseEvent *)
{
    close();
}
