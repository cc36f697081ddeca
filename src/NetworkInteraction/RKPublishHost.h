#pragma once

#include <QList>

#include <memory>

class QWidget;
class RKAccount;
class RKDocument;

// What the publish controller asks of the main window it serves.
class RKPublishHost {
public:
    virtual ~RKPublishHost() = default;

    // The documents selected in the library, in selection order.
    virtual QList<std::shared_ptr<RKDocument>> selectedDocumentListInTheDocumentTray() const = 0;
    virtual QWidget *publishWindow() const = 0;
    virtual int currentWindowLayout() const = 0;
    // The share item's busy (true) or idle look.
    virtual void setPublishing(bool) {}
    virtual void shareThroughMail() = 0;
    virtual void singleSignOnPublish(int tag) = 0;
    // The preferences on the Sharing pane, with the account chosen when one is given.
    virtual void openPreferenceSharing(RKAccount *account) = 0;
};
