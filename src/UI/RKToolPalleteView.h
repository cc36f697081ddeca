#pragma once

#include <QWidget>

// The main window's container background: a lighter grey while its window is active.
class RKToolPalleteView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
