#pragma once

#include <QWidget>

// A borderless window with a clear background that takes the keyboard when shown. Its clear parts show the
// desktop only where a compositor runs; without one they show black.
class RKOverlayWindow : public QWidget {
    Q_OBJECT

public:
    explicit RKOverlayWindow(QWidget *parent = nullptr);
};
