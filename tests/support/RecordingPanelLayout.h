#pragma once

#include "Platform/WindowServer/WindowServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRect>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWidget>

namespace testsupport {

// The assistant's panel as this process builds it (the same fonts and style as the helper's): its size and
// where its controls stand, measured from its bottom-left corner, which stays put when a part folds out.
struct PanelLayout {
    QSize size;
    QMap<QString, QRect> controls;
};

inline PanelLayout layoutOf(const QWidget *panel)
{
    PanelLayout layout{panel->size(), {}};
    const auto place = [&](const QString &name, const QWidget *control, QRect part) {
        part.translate(control->mapTo(panel, QPoint()) - QPoint(0, panel->height()));
        layout.controls.insert(name, part);
    };
    for (const QCheckBox *check : panel->findChildren<QCheckBox *>())
        place(check->text(), check, check->rect());
    for (const QPushButton *button : panel->findChildren<QPushButton *>())
        place(button->text(), button, button->rect());
    // The lists in their order on the panel: the microphones, then the ratios.
    const QList<QComboBox *> lists = panel->findChildren<QComboBox *>();
    for (qsizetype i = 0; i < lists.size(); ++i)
        place(QStringLiteral("list %1").arg(i), lists[i], lists[i]->rect());
    if (const auto *field = panel->findChild<QLineEdit *>(QStringLiteral("Seconds"));
        field && field->isVisible())
        place(QStringLiteral("seconds"), field, field->rect());
    if (const auto *stepper = panel->findChild<QSpinBox *>(QStringLiteral("SecondsStepper"));
        stepper && stepper->isVisible()) {
        QStyleOptionSpinBox option;
        option.initFrom(stepper);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
        option.frame = true;
        place(QStringLiteral("seconds up"), stepper,
              stepper->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, stepper));
    }
    return layout;
}

// The panel's frame on the screen: the box of the pixels in its background colour.
inline QRect panelOnScreen(const platform::WindowServer &server)
{
    const QImage screen =
        server.displayImage(QRectF(QPointF(0, 0), QSizeF(server.mainDisplay().bounds.size())));
    QRect found;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if ((screen.pixel(x, y) | 0xff000000u) == qRgb(0x2b, 0x2b, 0x2b))
                found |= QRect(x, y, 1, 1);
    return found;
}

// The panel standing on its bottom-left corner: the run of its background colour up its left edge and along
// its bottom edge.
inline QRect panelAtCorner(const platform::WindowServer &server, QPoint bottomLeft)
{
    const QImage screen =
        server.displayImage(QRectF(QPointF(0, 0), QSizeF(server.mainDisplay().bounds.size())));
    const auto background = [&](int x, int y) {
        return screen.valid(x, y) && (screen.pixel(x, y) | 0xff000000u) == qRgb(0x2b, 0x2b, 0x2b);
    };
    int top = bottomLeft.y(), right = bottomLeft.x();
    while (background(bottomLeft.x(), top - 1))
        --top;
    while (background(right + 1, bottomLeft.y()))
        ++right;
    return QRect(QPoint(bottomLeft.x(), top), QPoint(right, bottomLeft.y()));
}

} // namespace testsupport
