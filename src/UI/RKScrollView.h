#pragma once

#include <QScrollArea>

// A scroll area with the two drawn scrollers, a dark background and the "Corner" piece where they meet.
class RKScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit RKScrollView(QWidget *parent = nullptr);
};
