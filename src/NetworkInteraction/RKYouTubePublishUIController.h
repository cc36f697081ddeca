#pragma once

#include "NetworkInteraction/RKCommonPublishUIController.h"

class QComboBox;
class QProgressBar;
class RKYoutubeAccount;

// The publish sheet of YouTube accounts: over the common sheet, the account (the signed-in YouTube accounts)
// and the category the movies go into, from the list the account fetches once the service was probed; each
// movie's visibility is one choice (public, private, unlisted).
class RKYouTubePublishUIController : public RKCommonPublishUIController {
public:
    RKYouTubePublishUIController();
    ~RKYouTubePublishUIController() override;

    // Registers the sheet for the YouTube site (once).
    static void registerSheet();

    void fetchAlbum() override;
    QVariantMap getAlbumDetails() override;
    void setNewPrivacySettings(const QSet<int> &rows) override;

    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;

    void selectedYouTubeAccount(int index);
    void validateCategoryFetchingWithState(bool finished);

    QComboBox *accountPopUp() const { return mYouTubeAccountPopUp; }
    QComboBox *categoryPopUp() const { return mCategoryListPopUp; }
    QProgressBar *progressIndicator() const { return mCategoryFetchingProgressIndicator; }

protected:
    void loadAccountDetails() override;
    void showPrivacyOfItem(const QVariantMap &item) override;

private:
    RKYoutubeAccount *youTubeAccount() const;
    void fillCategories();
    void fetchCategoriesForAccount();

    QComboBox *mYouTubeAccountPopUp = nullptr;
    QComboBox *mCategoryListPopUp = nullptr;
    QProgressBar *mCategoryFetchingProgressIndicator = nullptr;
    RKYoutubeAccount *mFetchingAccount = nullptr;
};
