#pragma once

#include "UI/Properties/Panels/RKPanelField.h"

#include <QMap>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QLabel;

// The controls of one panel, made from its field table. A refresh sets every control from the style without
// writing anything back; a user's change is handed to the write function with its key. A slider drag is
// announced as it starts and ends, so that its writes form one undo step.
class RKPanelView : public QWidget {
    Q_OBJECT

public:
    using Write = std::function<void(const QString &key, const QVariant &value)>;

    RKPanelView(const QList<RKPanelField> &fields, Write write, QWidget *parent = nullptr);

    void refresh(const QVariantMap &style);
    // Every control follows the flag; then the enable rules of the table apply to the enabled ones.
    void setControlsEnabled(bool enabled, const QVariantMap &style);
    // Only the chosen kind stays enabled in each kind matrix, and a kind's pop-up is disabled (a selected
    // object keeps its kind) until the controls are enabled anew.
    void lockKinds(const QVariantMap &style);
    void releaseKinds()
    {
        mKeptPopUps.clear();
        mKeptKinds.clear();
    }
    QWidget *control(const QString &key) const { return mControls.value(key); }
    QButtonGroup *kindGroup(const QString &key) const { return mGroups.value(key); }
    // The text beside a slider.
    QLabel *valueLabel(const QString &key) const { return mValueLabels.value(key); }
    // Rows with section bits are shown only while the mask has one of them.
    void setSections(qint64 sections);
    // The control shows that the objects it stands for differ: a pop-up chooses nothing, a slider sits at
    // 1 with "--", a check box is half on until it is clicked.
    void showMixed(const QString &key);

signals:
    void dragStarted();
    void dragEnded();

private:
    void addField(const RKPanelField &field);
    QString unitText(const RKPanelField &field, const QVariant &value) const;
    void updateRowVisibility(const QVariantMap &style);

    QList<RKPanelField> mFields;
    Write mWrite;
    QMap<QString, QWidget *> mControls;
    QMap<QString, QButtonGroup *> mGroups;
    QMap<QString, QLabel *> mValueLabels;
    qint64 mSections = 0;
    QSet<QString> mKeptPopUps;
    // The kind each locked matrix keeps enabled, through every refresh until the lock is released.
    QMap<QString, int> mKeptKinds;
    QVariantMap mShownStyle;
};
