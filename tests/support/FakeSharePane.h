#pragma once

#include "NetworkInteraction/RKSitePrefCommonController.h"

#include <QString>

namespace testsupport {

// The Sharing pane as a settings view sees it: what it was asked to show is kept.
struct FakeSharePane : RKShareDelegate {
    QString message;
    QString title;
    QWidget *shown = nullptr;
    QWidget *preferenceWindow() const override { return nullptr; }
    void loadView(QWidget *view) override { shown = view; }
    void displayErrorMessage(const QString &m, const QString &t) override
    {
        message = m;
        title = t;
    }
    void refreshAccountName() override {}
    void handleAcceptActionWithContextInfo(const QVariantMap &) override {}
};

} // namespace testsupport
