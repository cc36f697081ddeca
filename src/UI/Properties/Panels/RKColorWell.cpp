#include "UI/Properties/Panels/RKColorWell.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// The one colour dialog of the program; the well that opened it last takes its choices.
QColorDialog *sharedColorPanel()
{
    static QPointer<QColorDialog> panel;
    if (!panel) {
        panel = new QColorDialog;
        panel->setObjectName(QStringLiteral("sharedColorPanel"));
        panel->setOption(QColorDialog::ShowAlphaChannel);
        // The colour is taken as it is chosen; OK only closes the window, so there is nothing to cancel.
        if (auto *buttons = panel->findChild<QDialogButtonBox *>())
            if (QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel))
                cancel->hide();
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
