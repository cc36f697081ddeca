#pragma once

#include <QPushButton>

// The shadow's customise button: a picture of its own, darker while pressed, with its title white, bold
// and centred.
class RKShadowButton : public QPushButton {
    Q_OBJECT

public:
    explicit RKShadowButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
