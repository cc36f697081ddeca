#pragma once

#include "UI/RKPopUpButtonCell.h"

#include <QComboBox>

// A pop-up button drawn from its cell's three images, with the title in an 11-point font, cut at its tail,
// at half opacity while disabled. The menu and the choice stay Qt's.
class RKPopUpButton : public QComboBox {
    Q_OBJECT

public:
    explicit RKPopUpButton(QWidget *parent = nullptr);

    RKPopUpButtonCell &cell() { return mCell; }
    const RKPopUpButtonCell &cell() const { return mCell; }
    void setTitleAlignment(Qt::Alignment alignment) { mAlignment = alignment; }
    // The title's rectangle between the caps.
    QRect titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    RKPopUpButtonCell mCell;
    Qt::Alignment mAlignment = Qt::AlignLeft;
};
