#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QComboBox;
class QLabel;
class RKSettingsBinder;

// The Record Settings pane: the frame rate and codec of screen recordings, the scaling down of recordings of
// a high-resolution screen (shown only on one), and the way to the page on removing the computer-audio
// device.
class RKRecordPane : public QWidget {
    Q_OBJECT

public:
    explicit RKRecordPane(RKSettingsBinder &binder, QWidget *parent = nullptr);
    void fill();
    QCheckBox *scaleDownCheckBox() const { return mScaleDown; }
    QPushButton *uninstallDriverButton() const { return mUninstallDriver; }

private:
    RKSettingsBinder &mBinder;
    QCheckBox *mScaleDown = nullptr;
    QLabel *mCompression = nullptr;
    QComboBox *mCodec = nullptr;
    QPushButton *mUninstallDriver = nullptr;
};
