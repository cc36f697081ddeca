/*
 * Builds the YouTube part of a publish sheet and keeps it in step with the account that supplies
 * the categories. Choosing an account makes it active and asks it for its category list with the
 * controller as delegate; the outcome comes back through didEndWithInfo or didErrorOccured. While
 * the sheet waits, both combo boxes are disabled and the progress bar shows. The category box
 * holds labels in the order of the account's own list, so the selected index is what leads
 * getAlbumDetails back to the category data.
 */
#include "NetworkInteraction/RKYouTubePublishUIController.h"

#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKYoutubeAccount.h"
#include "Platform/Foundation/Localization.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QProgressBar>

Q_LOGGING_CATEGORY(lcYouTubeSheet, "ravik.publish.youtube")

void RKYouTubePublishUIController::registerSheet()
{
    // The initialiser of a local static runs at the first call only, so calling this again
    // registers nothing twice.
    static const bool registered = [] {
        registerSheetForSite(kYouTubeSiteId, [] { return std::make_unique<RKYouTubePublishUIController>(); });
        return true;
    }();
    (void)registered;
}

RKYouTubePublishUIController::RKYouTubePublishUIController()
{
    view()->setObjectName(QStringLiteral("CustomYouTubePublish"));
    auto *form = new QFormLayout;
    mYouTubeAccountPopUp = new QComboBox(view());
    mYouTubeAccountPopUp->setObjectName(QStringLiteral("YouTubeAccounts"));
    form->addRow(platform::localized(QStringLiteral("YOUTUBE_SHEET_ACCOUNT")), mYouTubeAccountPopUp);
    mCategoryListPopUp = new QComboBox(view());
    mCategoryListPopUp->setObjectName(QStringLiteral("YouTubeCategories"));
    mCategoryFetchingProgressIndicator = new QProgressBar(view());
    // Equal bounds put a QProgressBar into its busy look, with no percentage.
    mCategoryFetchingProgressIndicator->setRange(0, 0);
    mCategoryFetchingProgressIndicator->setMaximumWidth(80);
    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(mCategoryListPopUp, 1);
    categoryRow->addWidget(mCategoryFetchingProgressIndicator);
    form->addRow(platform::localized(QStringLiteral("YOUTUBE_SHEET_CATEGORY")), categoryRow);
    destinationLayout()->addLayout(form);
    // These numbers must agree with RKYouTubeRequest::privacyStatus, which reads 0 as public, 2 as
    // unlisted and anything else as private.
    addPrivacyChoice(platform::localized(QStringLiteral("YOUTUBE_PRIVACY_PUBLIC")), 0);
    addPrivacyChoice(platform::localized(QStringLiteral("YOUTUBE_PRIVACY_PRIVATE")), 1);
    addPrivacyChoice(platform::localized(QStringLiteral("YOUTUBE_PRIVACY_UNLISTED")), 2);
    // Private is the starting choice, the same default that showPrivacyOfItem and the upload use
    // for an item without a value.
    visibleTo()->button(1)->setChecked(true);
    // activated comes only from the person's own choice, so filling the box or setting its index
    // in code starts no fetch.
    QObject::connect(mYouTubeAccountPopUp, &QComboBox::activated, this,
                     [this](int index) { selectedYouTubeAccount(index); });
}

RKYouTubePublishUIController::~RKYouTubePublishUIController()
{
    // An answer that comes after the sheet went reaches nobody.
    if (mFetchingAccount)
        mFetchingAccount->forgetDelegate(this);
    // The active account need not be the one that was asked, so both are told.
    if (RKYoutubeAccount *account = youTubeAccount())
        account->forgetDelegate(this);
}

RKYoutubeAccount *RKYouTubePublishUIController::youTubeAccount() const
{
    // Null when no account is active or it is of another type; callers have to test for it.
    return dynamic_cast<RKYoutubeAccount *>(activeAccount().get());
}

void RKYouTubePublishUIController::fillCategories()
{
    // No category may be skipped or reordered here, or the box's index would point at the wrong
    // entry in getAlbumDetails.
    QStringList labels;
    if (RKYoutubeAccount *account = youTubeAccount())
        for (int index = 0; index < account->getCategories().size(); ++index)
            labels.append(account->getCategoryNameAtIndex(index));
    // No category yet: the movies go without one.
    if (fillChoice(mCategoryListPopUp, labels, QStringLiteral("YOUTUBE_SHEET_NO_CATEGORIES")))
        mCategoryListPopUp->setCurrentIndex(0);
}

void RKYouTubePublishUIController::loadAccountDetails()
{
    loadAccountChoice(mYouTubeAccountPopUp);
    fillCategories();
    validateCategoryFetchingWithState(false);
    if (delegate())
        delegate()->preprocessingStarted();
}

void RKYouTubePublishUIController::validateCategoryFetchingWithState(bool finished)
{
    // The sheet opens for input only when the fetch is over. The category box also needs a
    // non-empty list in the account: rows in the box alone do not enable it.
    mYouTubeAccountPopUp->setEnabled(finished && !accounts().isEmpty());
    mCategoryListPopUp->setEnabled(finished && mCategoryListPopUp->count() > 0 && youTubeAccount() &&
                                   !youTubeAccount()->getCategories().isEmpty());
    mCategoryFetchingProgressIndicator->setVisible(!finished);
}

void RKYouTubePublishUIController::selectedYouTubeAccount(int index)
{
    if (index < 0 || index >= accounts().size())
        return;
    // The account has to be active before the fetch, because fetchAlbum takes its account from
    // youTubeAccount().
    setActiveAccount(accounts().at(index));
    fetchCategoriesForAccount();
}

void RKYouTubePublishUIController::fetchCategoriesForAccount()
{
    validateCategoryFetchingWithState(false);
    if (delegate())
        delegate()->preprocessingStarted();
    fetchAlbum();
}

void RKYouTubePublishUIController::fetchAlbum()
{
    RKYoutubeAccount *account = youTubeAccount();
    if (!account)
        return;
    if (account->isBusy()) {
        // The account is still at its own fetch (after its sign-in): the sheet shows what it has.
        qCInfo(lcYouTubeSheet) << "the account is busy: the sheet keeps the categories it has";
        fillCategories();
        validateCategoryFetchingWithState(true);
        if (delegate())
            delegate()->preprocessingTerminated();
        return;
    }
    // Set before the call, so that an answer arriving before it returns still finds its account
    // here and clears it.
    mFetchingAccount = account;
    account->fetchYoutubeCategoryListWithDelegate(this);
}

void RKYouTubePublishUIController::didEndWithInfo(const QVariantMap &, RKAccount *sender)
{
    if (sender == mFetchingAccount)
        mFetchingAccount = nullptr;
    // The categories are read back from the account, not from the answer's map. Filling goes first
    // because the next call looks at the box's row count.
    fillCategories();
    validateCategoryFetchingWithState(true);
    qCInfo(lcYouTubeSheet) << "sheet shows" << mCategoryListPopUp->count() << "categories";
    if (delegate())
        delegate()->preprocessingTerminated();
}

void RKYouTubePublishUIController::didErrorOccured(const platform::Error &error, RKAccount *sender)
{
    if (sender == mFetchingAccount)
        mFetchingAccount = nullptr;
    // The category rows stay as they were, and the account box opens again so that another account
    // can be chosen.
    validateCategoryFetchingWithState(true);
    failedWithError(error, kYouTubeSiteId);
}

QVariantMap RKYouTubePublishUIController::getAlbumDetails()
{
    RKYoutubeAccount *account = youTubeAccount();
    const QVariantList categories = account ? account->getCategories() : QVariantList();
    // With an empty list the result is an empty map even if the box shows a row: index 0 is not
    // below size 0.
    const int index = mCategoryListPopUp->currentIndex();
    if (index < 0 || index >= categories.size())
        return {};
    return categories.at(index).toMap();
}

void RKYouTubePublishUIController::setNewPrivacySettings(const QSet<int> &rows)
{
    // All given rows get the same choice.
    for (const int row : rows)
        itemAt(row).insert(kAccountPrivacy, visibleTo()->checkedId());
}

void RKYouTubePublishUIController::showPrivacyOfItem(const QVariantMap &item)
{
    // A value that has no button leaves the current choice standing.
    if (QAbstractButton *choice = visibleTo()->button(item.value(kAccountPrivacy, 1).toInt()))
        choice->setChecked(true);
}
