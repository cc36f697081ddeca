#pragma once

#include "NetworkInteraction/RKAppPublishDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
class RKAccount;
class RKCustomPublishDescriptionView;
class RKPublishItemsModel;

// What a publish sheet asks of the publish controller that shows it.
class RKPublishControllerDelegate {
public:
    virtual ~RKPublishControllerDelegate() = default;
    // The sheet is busy (fetching its destinations): Publish is off until it is done.
    virtual void preprocessingStarted() = 0;
    virtual void preprocessingTerminated() = 0;
    // Closes the sheet and tells the person.
    virtual void displayErrorMessage(const QString &message, const QString &title) = 0;
};

// The base of every service's publish sheet: the table of the items with their thumbnails, the item's
// title, description, tags and privacy, and the rules by which edits reach the items, for one item or for
// several selected at once (then a column of boxes says which fields apply to all of them). A service's
// sheet derives from it, adds its header and its destination controls (destinationLayout()) and answers
// the destination; it registers itself for its site, and the publish controller opens it from the
// account's Customize entry of the Share menu. Main thread only.
class RKCommonPublishUIController : public QObject, public RKAppPublishDelegate {
public:
    // The item fields a sheet shows; a sheet without tags or privacy leaves them out.
    struct Fields {
        bool tags = true;
        bool privacy = true;
    };
    enum class Field { Title, Description, Tags, Privacy };

    using SheetFactory = std::function<std::unique_ptr<RKCommonPublishUIController>()>;
    // Each service sheet registers itself once, at start, under its site identifier.
    static void registerSheetForSite(const QString &siteId, SheetFactory factory);
    static bool hasSheetForSite(const QString &siteId);
    // A new sheet for the site; null when the site has none.
    static std::unique_ptr<RKCommonPublishUIController> sheetForSite(const QString &siteId);

    RKCommonPublishUIController();
    explicit RKCommonPublishUIController(Fields fields);
    ~RKCommonPublishUIController() override;

    // The items of this publish (their records are written back by the edits) and the controller.
    void setPublishItems(const QList<QVariantMap> &items);
    const QList<QVariantMap> &publishItems() const { return mPublishItems; }
    void setDelegate(RKPublishControllerDelegate *delegate) { mDelegate = delegate; }
    RKPublishControllerDelegate *delegate() const { return mDelegate; }

    // The sheet's view for the account chosen in the Share menu: row 0 selected, the validated accounts
    // of the same site offered, the service's details loaded.
    QWidget *getViewLoadedWithAccount(const std::shared_ptr<RKAccount> &account);
    // Once the view is on the screen: the item table takes the keyboard, row 0 selected.
    void updateCustomPublishUI();
    // After the controller's connection probe: the service fetches its destinations, if it does so then.
    virtual void fetchAlbum() {}
    // The destination the items go to ("AlbumName" and "AlbumFetchType" and the service's own keys).
    virtual QVariantMap getAlbumDetails() = 0;
    // The current fields written into the selected items, then every item in table order.
    QList<QVariantMap> getPublishImageList();

    const QList<std::shared_ptr<RKAccount>> &accounts() const { return mAccountsList; }
    void setAccounts(const QList<std::shared_ptr<RKAccount>> &accounts) { mAccountsList = accounts; }
    std::shared_ptr<RKAccount> activeAccount() const { return mActiveAccount; }
    void setActiveAccount(const std::shared_ptr<RKAccount> &account) { mActiveAccount = account; }

    // Layout and field states.
    void loadViews();
    bool isMultipleSelection() const { return mIsMultipleSelection; }
    void setCheckBoxState(bool on);
    virtual void updateFieldsForSingleSelection();
    virtual void handleMultipleSelection();
    virtual void loadSelectedDocumentDetail();
    virtual void loadDocumentDetails();
    virtual void clearFields();
    // A field's box: on, the field is free and emptied; off, it is locked and shows "several values".
    void shouldSetNewNameForImage(bool on) { setFieldChecked(Field::Title, on); }
    void shouldSetNewDescriptionForImage(bool on) { setFieldChecked(Field::Description, on); }
    void shouldSetNewTagForImage(bool on) { setFieldChecked(Field::Tags, on); }
    void shouldAllowToChangePrivacySetting(bool on) { setFieldChecked(Field::Privacy, on); }
    // A field's label, clicked while several items are selected, flips its box.
    void toggleTitleState() { toggleField(Field::Title); }
    void toggleDescriptionState() { toggleField(Field::Description); }
    void toggleTagState() { toggleField(Field::Tags); }
    void togglePrivacyState() { toggleField(Field::Privacy); }

    // Edits written into the items of the rows.
    void setNewNameForImage(const QSet<int> &rows);
    void setNewDescriptionForImage(const QSet<int> &rows);
    void setNewTagForImage(const QSet<int> &rows);
    // Privacy is the service's: the base writes none.
    virtual void setNewPrivacySettings(const QSet<int> &) {}

    // The rows a selection change leaves selected: edits of the rows left are written first; an empty
    // selection is refused. `commandHeld`: the change came with Ctrl held (the edits go to the row chosen).
    QSet<int> selectionIndexesForProposedSelection(const QSet<int> &proposed, bool commandHeld);
    QSet<int> selectedRows() const;

    // A failed fetch of the service's destinations: the sheet ends and the person is told.
    void failedWithError(const platform::Error &error, const QString &siteId);

    // The account callbacks; a service sheet answers those it asks for.
    void didEndWithInfo(const QVariantMap &, RKAccount *) override {}
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;
    void didErrorOccuredWhileUpload(const QVariantList &, const QVariantMap &, RKAccount *) override {}
    bool shouldCancelUpload() override { return false; }

    QWidget *view() const { return mView; }
    QTableView *photoListTableView() const { return mPhotoListTableView; }
    QLineEdit *titleField() const { return mTitleField; }
    RKCustomPublishDescriptionView *descriptionField() const { return mDescriptionField; }
    QLineEdit *tagField() const { return mTagField; }
    QButtonGroup *visibleTo() const { return mVisibleTo; }
    QCheckBox *checkBox(Field field) const;
    QPushButton *labelButton(Field field) const;
    QWidget *multipleSelectionView() const { return mMultipleSelectionView; }

protected:
    // The service's details (accounts, destinations) once the accounts are known.
    virtual void loadAccountDetails() {}
    // Where a service puts its header (over everything) and its destination controls (over the items).
    QVBoxLayout *siteHeaderLayout() const { return mSiteHeaderLayout; }
    QVBoxLayout *destinationLayout() const { return mDestinationLayout; }
    // A privacy choice of the service (its tag is the value written into the items).
    QAbstractButton *addPrivacyChoice(const QString &title, int tag);
    // Where the privacy choices stand; a service adds its own controls of privacy there (they are locked
    // with the choices).
    QWidget *privacyView() const { return mPrivacyView; }
    // Fills a pop-up with the titles; an empty list leaves it off, showing the text of the key, and keeps
    // Publish off (the sheet has nothing to publish to). False when it is empty.
    bool fillChoice(QComboBox *popUp, const QStringList &titles, const QString &emptyTextKey);
    // The pop-up of the accounts of the list (their names), the active one chosen.
    bool loadAccountChoice(QComboBox *popUp);
    // The item of a row, and the first selected row (-1 for none).
    QVariantMap &itemAt(int row) { return mPublishItems[row]; }
    int selectedRow() const;
    // Privacy of an item shown in the service's controls.
    virtual void showPrivacyOfItem(const QVariantMap &) {}
    bool showsPlaceholder(Field field) const;

private:
    void loadStandardViews();
    void loadSingleItemInfoView();
    void loadMultipleSelectionView();
    void setFieldChecked(Field field, bool on);
    void lockField(Field field, bool locked);
    void toggleField(Field field);
    void writeField(Field field, const QSet<int> &rows);
    void customizeLabel();

    Fields mFields;
    QPointer<QWidget> mView;
    QVBoxLayout *mSiteHeaderLayout = nullptr;
    QVBoxLayout *mDestinationLayout = nullptr;
    QWidget *mContainerBox = nullptr;
    QWidget *mContainerView = nullptr;
    QWidget *mItemView = nullptr;
    QWidget *mMultipleSelectionView = nullptr;
    QTableView *mPhotoListTableView = nullptr;
    RKPublishItemsModel *mModel = nullptr;
    QLineEdit *mTitleField = nullptr;
    RKCustomPublishDescriptionView *mDescriptionField = nullptr;
    QLineEdit *mTagField = nullptr;
    QWidget *mPrivacyView = nullptr;
    QButtonGroup *mVisibleTo = nullptr;
    QCheckBox *mShouldSetNewName = nullptr;
    QCheckBox *mShouldSetNewDescription = nullptr;
    QCheckBox *mShouldSetNewTag = nullptr;
    QCheckBox *mShouldSetPrivacy = nullptr;
    QPushButton *mTitleButton = nullptr;
    QPushButton *mDescriptionButton = nullptr;
    QPushButton *mTagButton = nullptr;
    QPushButton *mPrivacyButton = nullptr;

    std::shared_ptr<RKAccount> mActiveAccount;
    QList<QVariantMap> mPublishItems;
    QList<std::shared_ptr<RKAccount>> mAccountsList;
    RKPublishControllerDelegate *mDelegate = nullptr;
    bool mIsMultipleSelection = false;
};
