#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace benchscreen {

// A desktop as people have one: a few windows with title bars, text and a gradient over a plain
// background, at the size given.
inline QImage desktopPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 70, 110));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"), 11);
    painter.setFont(font);
    for (int w = 0; w < 6; ++w) {
        const QRect frame(120 + w * 520, 100 + w * 260, 1400, 1000);
        painter.fillRect(frame, QColor(245, 245, 245));
        painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 36)), QColor(210, 210, 215));
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0, QColor(255, 200, 120));
        gradient.setColorAt(1, QColor(90, 160, 230));
        painter.fillRect(QRect(frame.x() + 900, frame.y() + 60, 460, 300), gradient);
        painter.setPen(Qt::black);
        for (int line = 0; line < 45; ++line)
            painter.drawText(
                frame.x() + 20, frame.y() + 70 + line * 20,
                QStringLiteral("Line %1 of a document window with ordinary text, numbers 0123456789")
                    .arg(line));
    }
    painter.end();
    return image;
}

} // namespace benchscreen
