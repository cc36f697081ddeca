#pragma once

#include <QLabel>

// A picture that moves its window when dragged.
class RKImageView : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    bool mouseDownCanMoveWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
