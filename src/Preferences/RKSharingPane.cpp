/*
 * Shows one localized, word-wrapped message in a fixed-size pane.
 */
#include "Preferences/RKSharingPane.h"

#include "Platform/Foundation/Localization.h"
#include "Preferences/RKPreferenceLayout.h"

#include <QLabel>

RKSharingPane::RKSharingPane(QWidget *parent) : QWidget(parent)
{
    setFixedSize(RKPreferenceLayout::kPaneWidth, RKPreferenceLayout::kSharingPaneHeight);
    auto *message = new QLabel(platform::localized(QStringLiteral("Sharing_Placeholder_Message")), this);
    message->setGeometry(20, 20, RKPreferenceLayout::kPaneWidth - 40, 60);
    message->setWordWrap(true);
}

// The context can be ignored: nothing is ever held, so no later signal has to resume the caller's
// pane switch.
bool RKSharingPane::displayDeleteAlertSheetIfAuthenticationInProgressWithContext(const QVariantMap &)
{
    return false;
}
