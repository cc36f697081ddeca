#pragma once

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKRequest.h"

#include <QPointer>

#include <vector>

// The account of a service reached through its sharing plug-in: every operation becomes a typed request
// for the plug-in registered under the account's site, and the request's end becomes the callback of
// whoever started that operation. The plug-in keeps the login; the account keeps its settings and the
// container list. Each request in flight is kept with its own purpose and its own delegate, so a
// container-list refresh or a restored sign-in never ends, or takes the result of, a publish.
class RKPluginAccount : public RKAccount {
public:
    explicit RKPluginAccount(const QVariantMap &info) : RKAccount(info) {}

    // Where the service's containers are kept in the account, what names one and what identifies it.
    virtual QString categoryListKey() const { return QStringLiteral("ContainerList"); }
    virtual QString categoryKey() const { return QStringLiteral("ContainerName"); }
    virtual QString categorIDKey() const { return QStringLiteral("NotebookGUID"); }

    std::optional<QVariantMap> getUserDefaultsData() const override { return mAccountInfo; }
    void readSecureData() override;
    void deleteSecureData() override { logoutAccount(); }
    void authenticateWithDelegate(RKAppPublishDelegate *delegate) override;
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override;
    void cancelUpload() override;
    void cancelAuthenticationRequest() override;
    bool isAuthInProgress() const override;
    QVariantList getCategories() const override;
    QString getCategoryNameAtIndex(int index) const override;
    void logoutAccount() override;
    // Asks the plug-in for the containers; the delegate (none after a sign-in) is told the account.
    void fetchNoteListWithDelegate(RKAppPublishDelegate *delegate);
    // Sorted by "NotebookName", then "NotebookGUID", ignoring case; entries with neither keep their order.
    static void sortNoteBookArray(QVariantList &list);

    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override;
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &request) override;
    void didCancelRequest(RKRequest &request) override;

    // The result dictionary of an upload's item results: document key to address.
    static QVariantMap uploadResult(const QVariantList &results);

private:
    struct PendingRequest {
        std::shared_ptr<RKRequest> request;
        int64_t type = 0;
        RKAppPublishDelegate *delegate = nullptr;
        // Set when the delegate is an object that may go away first.
        QPointer<QObject> delegateObject;
        bool delegateIsObject = false;
        // An upload waiting for the container it goes into.
        QVariantMap uploadInfo;
        QList<QVariantMap> uploadItems;
    };

    QVariantMap requestInfoWithDelegate() const;
    bool send(int64_t type, const QVariantMap &info, RKAppPublishDelegate *delegate,
              const QList<QVariantMap> &items = {}, const QVariantMap &uploadInfo = {});
    // Takes the record of the request out of the list; false when it is not one of ours.
    bool take(const RKRequest &request, PendingRequest &record);
    static RKAppPublishDelegate *liveDelegate(const PendingRequest &record);
    void authenticated(const QVariantMap &loginInfo, RKAppPublishDelegate *delegate);
    void updateAlbumInfo(const QVariantMap &result, RKAppPublishDelegate *delegate);
    void cancelRequestsOfTypes(std::initializer_list<int64_t> types);

    std::vector<PendingRequest> mRequests;
};

// The services reached through their plug-ins, which differ only in their container keys and defaults.
class RKEvernoteAccount : public RKPluginAccount {
public:
    using RKPluginAccount::RKPluginAccount;
    QString categoryListKey() const override { return QStringLiteral("NotebookList"); }
    QString categoryKey() const override { return QStringLiteral("NotebookName"); }
    int openURLDefaultValue() const override { return 0; }
};

class RKTumblrAccount : public RKEvernoteAccount {
public:
    using RKEvernoteAccount::RKEvernoteAccount;
    QString categoryListKey() const override { return QStringLiteral("BlogList"); }
    QString categoryKey() const override { return QStringLiteral("name"); }
    QString categorIDKey() const override { return QStringLiteral("url"); }
    int openURLDefaultValue() const override { return 1; }
};

class RKDropboxAccount : public RKEvernoteAccount {
public:
    using RKEvernoteAccount::RKEvernoteAccount;
    QString categoryListKey() const override { return QStringLiteral("DropboxFolderList"); }
    QString categoryKey() const override { return QStringLiteral("DropboxFileName"); }
    int openURLDefaultValue() const override { return 1; }
};

class RKGoogleDriveAccount : public RKEvernoteAccount {
public:
    using RKEvernoteAccount::RKEvernoteAccount;
    QString categoryListKey() const override { return QStringLiteral("kGoogleDriveFolderList"); }
    QString categoryKey() const override { return QStringLiteral("kGoogleDriveObjectName"); }
    int openURLDefaultValue() const override { return 1; }
};

inline const QString kLoginWindowKey = QStringLiteral("LoginWindow");
inline const QString kRequestDelegateKey = QStringLiteral("RequestDelegate");
inline const QString kLoginCanceledByUser = QStringLiteral("Login canceled by user");
