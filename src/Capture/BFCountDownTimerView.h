#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

class RKTimer;

// The countdown strip under the camera preview: 3, 2, 1 and the camera symbol side by side, lit one
// a second in that order; its completion runs a second after the camera symbol lit.
class BFCountDownTimerView : public QWidget {
    Q_OBJECT
public:
    explicit BFCountDownTimerView(QWidget *parent = nullptr);
    ~BFCountDownTimerView() override;

    void setMaxValue(int value) { mMaxValue = value; }
    int maxValue() const { return mMaxValue; }
    void setNormalColor(const QColor &color) { mNormalColor = color; }
    void setHighlightColor(const QColor &color) { mHighlightColor = color; }
    void setBackgroundColor(const QColor &color) { mBackgroundColor = color; }
    // Image names per counter value, normal and highlighted (kept for the artwork's names).
    void setImageNames(int counter, const QString &normal, const QString &highlighted);
    void setupTimerView();
    void startCountDownWithCompletion(std::function<void()> completion);
    // The counter lit now: maxValue first, 0 (the camera) last; -1 before the start.
    int currentValue() const { return mCurrent; }
    RKTimer *timer() const { return mTimer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    int mMaxValue = 3;
    int mCurrent = -1;
    QColor mNormalColor = Qt::darkGray;
    QColor mHighlightColor = Qt::white;
    QColor mBackgroundColor = Qt::black;
    QStringList mNormalNames, mHighlightNames;
    RKTimer *mTimer = nullptr;
    std::function<void()> mCompletion;
};
