#pragma once

#include <QColor>
#include <QWidget>

// The panel of the drawn pop-up menu: black at 0.4 opacity with corners of radius 4.
class BFRoundCornerView : public QWidget {
    Q_OBJECT

public:
    explicit BFRoundCornerView(QWidget *parent = nullptr);

    const QColor &backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const QColor &color) { mBackgroundColor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor mBackgroundColor = QColor::fromRgbF(0, 0, 0, 0.4f);
};
