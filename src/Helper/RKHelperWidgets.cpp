/*
 * Builds the small widgets of the recording panels and lets a click be delivered to a button by
 * position. The setters store a value and ask Qt for a repaint, and the paint handlers later read
 * it back, so nothing is drawn at the moment of the call. The text field and the coloured button
 * leave part of their painting to Qt and add their own border or title on top.
 */
#include "Helper/RKHelperWidgets.h"

#include <QAbstractButton>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

QWidget *newPointerPanel()
{
    // The panel has no parent, so whoever calls this owns it and must delete it.
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30, 230));
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);
    return panel;
}

RKLevelIndicator::RKLevelIndicator(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(8);
}

void RKLevelIndicator::setMaxValue(double value)
{
    mMaxValue = value;
    update();
}

void RKLevelIndicator::setFloatValue(double value)
{
    // An unchanged level costs no repaint, which matters when readings arrive often.
    if (value == mValue)
        return;
    mValue = value;
    update();
}

QColor RKLevelIndicator::levelColor()
{
    return QColor(0, 230, 0);
}

void RKLevelIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(60, 60, 60));
    // A maximum of zero or less gives an empty bar instead of a division by zero, and values
    // beyond the range stop at the ends. With a maximum of 2.0, a value of 0.5 fills 50 of 200
    // pixels and a value of 3.0 fills all 200.
    const double share = mMaxValue > 0 ? std::clamp(mValue / mMaxValue, 0.0, 1.0) : 0.0;
    painter.fillRect(QRectF(0, 0, width() * share, height()), levelColor());
}

bool clickButtonAt(QWidget *window, QPoint local)
{
    if (!window || !window->rect().contains(local))
        return false;
    // The deepest child may be a label or icon inside a button, so the search climbs through the
    // parents. The first button met decides: a disabled one ends the search.
    for (QWidget *child = window->childAt(local); child; child = child->parentWidget()) {
        if (auto *button = qobject_cast<QAbstractButton *>(child)) {
            if (!button->isEnabled())
                return false;
            // The button's handlers run inside this call and may close the panel, so nothing here
            // touches the widgets afterwards.
            button->click();
            return true;
        }
    }
    return false;
}

void RKCustomTextField::setBorderColor(const QColor &color)
{
    mBorderColor = color;
    update();
}

QColor RKCustomTextField::insertionPointColor() const
{
    return palette().color(QPalette::Text);
}

void RKCustomTextField::setInsertionPointColor(const QColor &color)
{
    // Qt draws the caret in the text colour.
    QPalette colours = palette();
    // Typed text uses the same palette role, so it changes colour together with the caret.
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void RKCustomTextField::setIntegerValue(qint64 value)
{
    setText(value == 0 ? QString() : QString::number(value));
}

void RKCustomTextField::paintEvent(QPaintEvent *event)
{
    // The field paints first, otherwise its background would cover the border.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(mBorderColor, 1));
    painter.setBrush(Qt::NoBrush);
    // Around what is redrawn, not the whole field.
    painter.drawRect(QRectF(event->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

RKCustomButton::RKCustomButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, Qt::white);
    setPalette(colours);
}

void RKColouredTextButtonCell::setEnabledStateTextColor(const QColor &color)
{
    mEnabledStateTextColor = color;
    update();
}

void RKColouredTextButtonCell::setDisabledStateTextColor(const QColor &color)
{
    mDisabledStateTextColor = color;
    update();
}

QFont RKColouredTextButtonCell::titleFont() const
{
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPointSizeF(11);
    return font;
}

QString RKColouredTextButtonCell::drawnTitle(int width) const
{
    return QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, width);
}

void RKColouredTextButtonCell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the button's body; the title follows below in its own font and colour.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setFont(titleFont());
    painter.setPen(isEnabled() ? mEnabledStateTextColor : mDisabledStateTextColor);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine,
                     drawnTitle(area.width()));
}
