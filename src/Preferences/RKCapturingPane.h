#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class RKSettingsBinder;

// The Capturing pane: what the helper does around a capture, the countdown and the naming of new
// documents.
class RKCapturingPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCountDownMinValue = 1;
    static constexpr int kCountDownMaxValue = 20;
    static constexpr int kPrefixLimit = 128;

    // The countdown field's text after an edit, and whether the edit earns a beep.
    struct CountDown {
        QString text;
        bool beep = false;
    };
    static CountDown correctedCountDown(const QString &text);
    // The sample name: the prefix and "1", or the prefix and the time stamp for type 1.
    static QString documentNameSample(const QString &prefix, qint64 type, const QDateTime &now);

    explicit RKCapturingPane(RKSettingsBinder &binder, QWidget *parent = nullptr);

    // Fills the controls the binder does not hold.
    void fill();
    QLineEdit *countDownField() const { return mCountDown; }
    QLineEdit *prefixField() const { return mPrefix; }
    QLabel *exampleField() const { return mExample; }
    QCheckBox *appendTimeCheckBox() const { return mAppendTime; }
    // The stepper's two buttons change the countdown by one.
    void setStepperValue(int value);
    int stepperValue() const { return mStepperValue; }

private:
    void countDownEdited();
    void prefixEdited();
    void namingChanged(bool appendTime);

    RKSettingsBinder &mBinder;
    QComboBox *mZoom = nullptr;
    QCheckBox *mZoomBox = nullptr;
    QLineEdit *mCountDown = nullptr;
    QLineEdit *mPrefix = nullptr;
    QCheckBox *mAppendTime = nullptr;
    QLabel *mExample = nullptr;
    int mStepperValue = 5;
};
