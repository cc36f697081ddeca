#pragma once

#include "NetworkInteraction/RKCommonPublishUIController.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class RKFlickrAccount;

// The publish sheet of Flickr accounts: over the common sheet, the account, an existing album or the name
// of a new one, and per photo who may see it (a visibility choice and, for a photo not public, family and
// friends).
class RKFlickrPublishUIController : public RKCommonPublishUIController {
public:
    RKFlickrPublishUIController();
    ~RKFlickrPublishUIController() override;

    static void registerSheet();

    void fetchAlbum() override;
    QVariantMap getAlbumDetails() override;
    void setNewPrivacySettings(const QSet<int> &rows) override;

    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;

    void selectedFlickrAccount(int index);
    void validateAlbumFetchingState(bool finished);
    // Tag 1 an existing album, tag 0 a new one.
    void selectNewOrExistingAlbum(int tag);
    void updateAccountPrivacySettingsWithValue(int value);

    QComboBox *accountPopUp() const { return mFlickrAccountPopUp; }
    QComboBox *albumPopUp() const { return mAlbumListPopUp; }
    QLineEdit *newAlbumField() const { return mCreateNewAlbumWithName; }
    QButtonGroup *uploadToAlbum() const { return mUploadToAlbum; }
    QCheckBox *visibleToFriends() const { return mVisibleToFriends; }
    QCheckBox *visibleToFamily() const { return mVisibleToFamily; }

protected:
    void loadAccountDetails() override;
    void showPrivacyOfItem(const QVariantMap &item) override;

private:
    RKFlickrAccount *flickrAccount() const;
    void fillAlbums();

    QComboBox *mFlickrAccountPopUp = nullptr;
    QComboBox *mAlbumListPopUp = nullptr;
    QLineEdit *mCreateNewAlbumWithName = nullptr;
    QButtonGroup *mUploadToAlbum = nullptr;
    QCheckBox *mVisibleToFriends = nullptr;
    QCheckBox *mVisibleToFamily = nullptr;
    QProgressBar *mAlbumFetchingProgressIndicator = nullptr;
};
