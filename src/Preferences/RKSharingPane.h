#pragma once

#include <QVariantMap>
#include <QWidget>

// The Sharing pane until publishing accounts exist: it shows that there are none and never holds a
// pane switch, since no sign-in can be pending.
class RKSharingPane : public QWidget {
    Q_OBJECT

public:
    explicit RKSharingPane(QWidget *parent = nullptr);

    // True when a pending account task holds the switch (and a question was put); never here.
    bool displayDeleteAlertSheetIfAuthenticationInProgressWithContext(const QVariantMap &context);
    void savePendingChanges() {}
    void updateSharingUI() {}
};
