#pragma once

#include <QWidget>

// A light grey panel with a black outline on its bounds (half of the line inside).
class RKResizableBGImageView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
