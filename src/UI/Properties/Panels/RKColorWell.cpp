#include "UI/Properties/Panels/RKColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QPointer>

namespace {

// The one colour dialog of the program; the well that opened it last takes its choices.
QColorDialog *sharedColorPanel()
{
    static QPointer<QColorDialog> panel;
    if (!panel) {
        panel = new QColorDialog;
        panel->setOption(QColorDialog::ShowAlphaChannel);
        panel->setOption(QColorDialog::NoButtons);
    }
    return panel;
}

} // namespace

RKColorWell::RKColorWell(QWidget *parent) : QToolButton(parent)
{
    setFixedSize(40, 22);
    connect(this, &QToolButton::clicked, this, &RKColorWell::activate);
}

void RKColorWell::setColor(const platform::Color &color)
{
    mColor = color;
    update();
}

void RKColorWell::activate()
{
    QColorDialog *panel = sharedColorPanel();
    panel->disconnect();
    panel->setCurrentColor(mColor.toQColor());
    connect(panel, &QColorDialog::currentColorChanged, this, [this](const QColor &chosen) {
        mColor = platform::Color::fromQColor(chosen);
        update();
        emit colorChanged(mColor);
    });
    panel->show();
    panel->raise();
}

void RKColorWell::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect().adjusted(4, 4, -4, -4), mColor.toQColor());
}
