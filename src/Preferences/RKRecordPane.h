#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class RKSettingsBinder;

// The Record Settings pane: the frame rate and codec of screen recordings.
class RKRecordPane : public QWidget {
    Q_OBJECT

public:
    explicit RKRecordPane(RKSettingsBinder &binder, QWidget *parent = nullptr);
    void fill();
    QCheckBox *scaleDownCheckBox() const { return mScaleDown; }

private:
    RKSettingsBinder &mBinder;
    QCheckBox *mScaleDown = nullptr;
    QLabel *mCompression = nullptr;
};
