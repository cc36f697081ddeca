#pragma once

#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/Notification.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <memory>

class QCheckBox;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStringListModel;
class QTimer;
class QTreeWidget;
class QWidget;
class RKBrowserViewController;
class RKDocument;
class RKInfoTextViewWithPlaceHolder;

// The info panel: the metadata of the documents selected in the browser (name, date, pixel size, size on
// disk, duration, type, title, URL, tags, description), following the browser's and the source list's
// selection. One document is edited directly, each field written when its editing ends; with several,
// the title, URL, tags, description and type each have a tick box, and a ticked field's value goes to
// all of them. Pending edits go to the documents shown before a selection change, before it takes
// effect, except while several stay shown with one of them still among them: the ticked fields then stay
// as they are and go to the documents shown when they are written. Documents in the trash are shown
// read-only. Main thread only.
class RKInfoController : public QObject {
    Q_OBJECT

public:
    explicit RKInfoController(RKBrowserViewController *browser, QObject *parent = nullptr);
    ~RKInfoController() override;
    // The browser in use (the grid or the cover flow), whose rows the selection notifications name.
    void setBrowser(RKBrowserViewController *browser) { mBrowser = browser; }

    // The panel, made on first use; owned by the widget it is put into.
    QWidget *infoView();
    // Shows the browser's selection: "kSelectionIndexSet" (rows) and "CollectionKey".
    void loadInfo(const QVariantMap &info);
    // Writes every pending edit.
    void saveInfo();
    void docTitleIsUpdated();
    void docURLIsUpdated();
    void docTagsIsUpdated();
    void docDescriptionIsUpdated();
    // Renames the first shown document (the grid's title editing comes here too); refusals are reported.
    void editTitleOfDocumentTo(const QString &name);
    // Writes the type chosen in the pop-up to the shown documents.
    void docTypeIsUpdated();
    // Stores the active document's pixel size as it is now, and shows it when the panel shows that
    // document alone.
    void updateSize();
    // "320 x 200 px".
    static QString pixelSizeText(QSizeF size);
    bool areMultipleItemsSelected() const { return mDocList.size() > 1; }
    bool isTrashSelected() const;
    // False while the trash is shown and holds documents: its documents' empty description shows nothing.
    bool canDrawPlaceHolderForTrash() const;

    // The items of the type pop-up for a media type: each a document type and its name's localisation key.
    static QList<std::pair<int, QString>> typeMenuItems(int mediaType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The ways a document left the library, by share code: the name shown, and the service's identifier
    // that keys its upload address (empty for a drag or an unknown code).
    static QString shareNameForCode(int code);
    static QString siteIdForCode(int code);
    // Puts the shown document's upload address of the code's service on the clipboard as text.
    void copyUploadURL(int code);
    QTreeWidget *sharedByTable() const { return mSharedBy; }
    // "1000 B", "1 KB", "1.5 MB": steps of 1000, at most two decimals.
    static QString readableStringForFileSizeInBytes(qint64 bytes);
    // The library's tags that begin with the prefix, compared without regard to case and accents.
    static QStringList tagCompletions(const QStringList &libraryTags, const QString &prefix);
    QCompleter *tagCompleter() const { return mTagCompleter; }

    const QList<std::shared_ptr<RKDocument>> &shownDocuments() const { return mDocList; }
    QLineEdit *nameField() const { return mImageName; }
    QLineEdit *titleField() const { return mDocTitle; }
    QLineEdit *urlField() const { return mDocURL; }
    QLineEdit *tagsField() const { return mTags; }
    QPlainTextEdit *descriptionField() const;
    RKInfoTextViewWithPlaceHolder *descriptionView() const { return mDescription; }
    QCheckBox *titleCheckbox() const { return mTitleCheckbox; }
    QCheckBox *urlCheckbox() const { return mURLCheckbox; }
    QCheckBox *tagsCheckbox() const { return mTagsCheckbox; }
    QCheckBox *descriptionCheckbox() const { return mDescriptionCheckbox; }
    QCheckBox *typeCheckbox() const { return mTypeCheckbox; }
    QComboBox *typePopUp() const { return mImageType; }
    QLabel *typeLabel() const { return mDocTypeLabel; }
    QLabel *noSelectionTitle() const { return mNoSelectionTitle; }
    QLabel *dateField() const { return mImageDate; }
    QLabel *pixelSizeField() const { return mDocSize; }
    QLabel *fileSizeField() const { return mFileSize; }
    QLabel *durationField() const { return mDocDuration; }

private:
    enum Field { Title, URL, Tags, Description };
    void build();
    void setInfo(const std::shared_ptr<RKDocument> &document);
    void showMultipleSelection();
    // The several documents now shown keep the panel as it is: one shown before is still shown, and more
    // than one was.
    bool keepsMultipleLayout(const QList<std::shared_ptr<RKDocument>> &documents) const;
    // The type row for several documents: the pop-up of their media type behind an unticked box, or the
    // label alone when their media types differ.
    void layoutTypeForSeveral();
    // The pop-up holds the type menu of the media type (-1: none) with the document type selected (-1:
    // no item).
    void setTypeMenu(int mediaType, int documentType);
    void popUpMenuChanged();
    void toggleTypeCheckbox(bool ticked);
    // The person learns that the library did not keep a change to the document.
    static void reportFailedEdit(const std::shared_ptr<RKDocument> &document);
    // A smart or search collection is told that an edit may have changed what it holds.
    void postNotificationForErrorState(int result);
    void clearFields();
    void setEditable(bool editable);
    void setFieldsUpdated(bool updated);
    void setMultipleLayout(bool multiple);
    void changeLibrarySelection(const platform::Notification &notification);
    void updateFileSizeForDocument(const std::shared_ptr<RKDocument> &document);
    void reloadShareHistory(const std::shared_ptr<RKDocument> &document);
    // Writes the field's value to the previous documents that differ; on a failure the field shows that
    // document's stored value again, the failure is reported and the rest are left.
    // Unticked: the field's tick box was just cleared, which writes what was typed.
    void commitField(Field field, bool unticked = false);
    QString fieldText(Field field) const;
    QString storedValue(const std::shared_ptr<RKDocument> &document, Field field) const;
    void toggleCheckbox(Field field, bool ticked);
    // Offers the library's tags that begin as the tag being typed (the last of the field's).
    void offerTagCompletions();
    void completeLastTag(const QString &tag);
    // A movie that landed or was opened gets its pixel size and duration stored the first time they are
    // known, and shown when the panel shows it.
    void observeMovieInfo();
    void updateMovieInfo(const std::shared_ptr<RKDocument> &document);
    // A movie's tags go onto its movie file too, where file managers read them; a refusal is reported.
    void tagMovieFile(const std::shared_ptr<RKDocument> &document);
    // A canvas resized or a picture flattened: the active document's size is stored again.
    void observeSizeChanges();
    // The stored pixel size; a row that knows none first takes the document's own.
    static QSizeF storedPixelSize(const std::shared_ptr<RKDocument> &document);

    RKBrowserViewController *mBrowser;
    QPointer<QWidget> mInfoView;
    QLineEdit *mImageName = nullptr;
    QLabel *mImageDate = nullptr;
    QLineEdit *mDocTitle = nullptr;
    QLineEdit *mDocURL = nullptr;
    QLabel *mDocSize = nullptr;
    QCheckBox *mTitleCheckbox = nullptr;
    QCheckBox *mURLCheckbox = nullptr;
    QCheckBox *mTagsCheckbox = nullptr;
    QCheckBox *mDescriptionCheckbox = nullptr;
    QLabel *mFileSize = nullptr;
    QTreeWidget *mSharedBy = nullptr;
    QLineEdit *mTags = nullptr;
    QCompleter *mTagCompleter = nullptr;
    QStringListModel *mTagCompletions = nullptr;
    QTimer *mTagCompletionDelay = nullptr;
    RKInfoTextViewWithPlaceHolder *mDescription = nullptr;
    QLabel *mDocTypeLabel = nullptr;
    QCheckBox *mTypeCheckbox = nullptr;
    QComboBox *mImageType = nullptr;
    // The media type whose type menu the pop-up holds; -1 for none.
    int mTypeMenuMediaType = -1;
    QString mCollectionKey;
    QLabel *mNoSelectionTitle = nullptr;
    QList<std::shared_ptr<RKDocument>> mDocList;
    QLabel *mDocDuration = nullptr;
    QList<QLabel *> mFieldLabels; // title, URL, tags, description
    bool mTitleIsUpdated = false;
    bool mURLIsUpdated = false;
    bool mTagsIsUpdated = false;
    bool mDescriptionIsUpdated = false;
    QList<std::shared_ptr<RKDocument>> mPrevDocList;
    bool mNameIsUpdated = false;
    bool mTypeIsUpdated = false;
    bool mFilling = false;
    platform::DelayedPerform mPendingLoad;
};
