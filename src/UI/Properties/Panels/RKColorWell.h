#pragma once

#include "Platform/Graphics/Color.h"

#include <QToolButton>

// A button showing a colour; a click opens the one shared colour dialog, whose choices it takes.
class RKColorWell : public QToolButton {
    Q_OBJECT

public:
    explicit RKColorWell(QWidget *parent = nullptr);

    const platform::Color &color() const { return mColor; }
    // Shows the colour; sends no signal.
    void setColor(const platform::Color &color);

signals:
    // The user chose a colour.
    void colorChanged(const platform::Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void activate();

    platform::Color mColor = platform::Color::blackColor();
};
