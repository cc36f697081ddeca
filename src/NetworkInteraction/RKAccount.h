#pragma once

#include "NetworkInteraction/RKRequestDelegate.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class RKAppPublishDelegate;
class QWidget;

// One destination the user has set up. Its settings live in one dictionary; each service derives its own
// class and registers it with the accounts registry under its site identifier.
class RKAccount : public RKRequestDelegate, public std::enable_shared_from_this<RKAccount> {
public:
    explicit RKAccount(const QVariantMap &info);
    ~RKAccount() override = default;

    virtual int openURLDefaultValue() const { return 1; }

    void setAccountId(const QString &accountId);
    QString getAccountId() const;
    void setAccountName(const QString &name);
    QString accountName() const;
    void setIsValidated(bool validated);
    bool isValidated() const;
    QString siteId() const;
    QVariantMap &getAccountInfo() { return mAccountInfo; }
    const QVariantMap &getAccountInfo() const { return mAccountInfo; }
    void updateAccountWithInfo(const QVariantMap &info);
    void updateProperty(const QString &key, const QVariant &value);
    QVariant getPropertyforkey(const QString &key) const { return mAccountInfo.value(key); }

    // What the registry stores; nothing keeps the account out of the store.
    virtual std::optional<QVariantMap> getUserDefaultsData() const { return std::nullopt; }
    virtual void readSecureData() {}
    // False when the secret could not be kept (the caller tells the person).
    virtual bool saveSecureData() { return true; }
    virtual void deleteSecureData() {}
    virtual void authenticateWithDelegate(RKAppPublishDelegate *) {}
    virtual void publishItems(const QList<QVariantMap> &, const QVariantMap &, RKAppPublishDelegate *) {}
    virtual void cancelUpload() {}
    // Returns once an upload cancelled before has let go of its connection and files (the program is
    // about to end).
    virtual void waitForCancelledUpload() {}
    virtual void cancelAuthenticationRequest() {}
    virtual void updateAccount() {}
    virtual bool isAuthInProgress() const { return false; }
    // The account's destinations (albums, folders, notebooks) and the shown name of one.
    virtual QVariantList getCategories() const { return {}; }
    virtual QString getCategoryNameAtIndex(int index) const;
    virtual void logoutAccount() {}

    unsigned implementedCallbacks() const override { return 0; }

protected:
    // Signed out (and the accounts saved) when the failure, or one of its items, says that the service no
    // longer takes the sign-in: the person signs in again from the settings view. True when it was.
    bool signOutWhenRefused(const RKRequestCallback &callback);

    QVariantMap mAccountInfo;
};

inline const QString kAccountName = QStringLiteral("AccountName");
inline const QString kIsValid = QStringLiteral("isValid");
inline const QString kOpenURLAfterPublishing = QStringLiteral("OpenURLAfterPublishing");
inline const QString kCopyURLToClipBoard = QStringLiteral("CopyURLToClipBoard");
inline const QString kDefaultImageFormat = QStringLiteral("DefaultImageFormat");
inline const QString kAccountPrivacy = QStringLiteral("AccountPrivacy");
