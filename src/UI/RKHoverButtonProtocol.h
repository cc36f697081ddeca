#pragma once

#include <QImage>

class QAbstractButton;

// The images a hover button asks its data source for.
class RKHoverButtonProtocol {
public:
    virtual ~RKHoverButtonProtocol() = default;
    virtual QImage getImage(QAbstractButton *button) = 0;
    virtual QImage getHoverImage(QAbstractButton *button) = 0;
    virtual QImage getAlternateImage(QAbstractButton *button) = 0;
};
