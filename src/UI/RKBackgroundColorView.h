#pragma once

#include <QWidget>

// The line panel's tool border: grey lines 5 points wide on the bounds' edges (half of each inside).
class RKBackgroundColorView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
