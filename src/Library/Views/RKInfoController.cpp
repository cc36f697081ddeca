/*
 * Fills an info panel from the browser's selection and writes edits back to the library. Selection
 * notices lead to loadInfo after a short delay, which saves pending edits and then lays the panel
 * out for none, one or several documents. mDocList holds what is shown and mPrevDocList what edits
 * are written to, so saving must come before the lists and the collection key are replaced. Typing
 * raises a flag for its field, and a commit lowers it; mFilling marks changes made by the code
 * itself. One document is written as soon as a field's editing ends, several when a box is
 * unticked or the selection moves on.
 */
#include "Library/Views/RKInfoController.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentInfo.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryNotifications.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKInfoTextViewWithPlaceHolder.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

// A database write that took: done, or a row (the library's own codes for success).
bool succeeded(int result)
{
    return result == 0 || result == 101;
}

const QString kBlank = QStringLiteral("--");

// Folded for comparing: lower case, accents dropped.
QString folded(const QString &text)
{
    // Form D splits an accented letter into its base letter and a separate mark, so dropping the
    // marks turns "É" into "e".
    QString plain;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plain.append(c);
    return plain.toCaseFolded();
}

// Blank parts and repeats are dropped and the order is kept: "sea, sun,, sea" gives sea and sun.
// The comparison is exact, so "Sea" and "sea" both stay.
QStringList tagsFromText(const QString &text)
{
    QStringList tags;
    for (const QString &part : text.split(u',')) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

// Compares keys, not pointers, so two objects for the same document count as one.
bool holds(const QList<std::shared_ptr<RKDocument>> &documents, const std::shared_ptr<RKDocument> &document)
{
    return std::any_of(documents.begin(), documents.end(), [&](const std::shared_ptr<RKDocument> &shown) {
        return shown->documentKey() == document->documentKey();
    });
}

// The media type every document shares; -1 when they differ or there are none.
int commonMediaType(const QList<std::shared_ptr<RKDocument>> &documents)
{
    if (documents.isEmpty())
        return -1;
    const int first = documents.first()->documentMediaType();
    for (const std::shared_ptr<RKDocument> &document : documents)
        if (document->documentMediaType() != first)
            return -1;
    return first;
}

} // namespace

RKInfoController::RKInfoController(RKBrowserViewController *browser, QObject *parent)
    : QObject(parent), mBrowser(browser)
{
    // The callbacks below can run after a delay or on a later turn of the main thread, when the
    // controller may be gone; the QPointer then reads as null.
    QPointer<RKInfoController> self(this);
    center().addObserver(
        kBrowserSelectionDidChangeNotification, nullptr,
        [self](const platform::Notification &notification) {
            if (!self)
                return;
            const QVariantMap info = notification.userInfo;
            // Each notice cancels the waiting load, so a quick run of selection changes ends in
            // one load, 0.1 seconds after the last. The user info is copied because the
            // notification does not outlive this call.
            self->mPendingLoad.cancel();
            self->mPendingLoad = platform::performAfterDelay(0.1, [self, info] {
                if (self)
                    self->loadInfo(info);
            });
        },
        this);
    center().addObserver(
        kDocumentSharedByIsUpdatedNotification, nullptr,
        [self](const platform::Notification &notification) {
            // Kept as a bare address that is only compared, never read, so nothing depends on that
            // object still living when the main thread gets here.
            const void *info = notification.object;
            platform::onMainThread([self, info] {
                if (self && self->mDocList.size() == 1 && &self->mDocList.first()->documentInfo() == info)
                    self->reloadShareHistory(self->mDocList.first());
            });
        },
        this);
    // A change of collection is handled at once, without the delay that single selection changes
    // get.
    for (const QString &name :
         {RKLibrarySelectionDidChangeNotification, RKSearchCollectionDidCreateNotification})
        center().addObserver(
            name, nullptr,
            [self](const platform::Notification &notification) {
                if (self)
                    self->changeLibrarySelection(notification);
            },
            this);
    observeMovieInfo();
    observeSizeChanges();
}

RKInfoController::~RKInfoController()
{
    // Observers and the waiting load go first, so that none of them reaches a controller being
    // destroyed. The panel was created without a parent, so it is deleted here.
    center().removeObserver(this);
    mPendingLoad.cancel();
    delete mInfoView;
}

QWidget *RKInfoController::infoView()
{
    // Built on first use. The fields exist only from then on, so loadInfo and
    // changeLibrarySelection call this before they touch any.
    if (!mInfoView)
        build();
    return mInfoView;
}

void RKInfoController::build()
{
    // The panel scrolls in whatever room its place has, widening no column.
    auto *scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("infoView"));
    scroller->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mInfoView = scroller;
    auto *content = new QWidget(scroller);
    scroller->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    mNoSelectionTitle = new QLabel(platform::localized(QStringLiteral("NoSelection")), content);
    mNoSelectionTitle->setAlignment(Qt::AlignCenter);
    mNoSelectionTitle->hide();
    column->addWidget(mNoSelectionTitle);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    column->addStretch(1);
    int row = 0;
    // Puts its text in the first column and leaves the row number alone; the widget placed in the
    // second column moves it on.
    const auto label = [&](const char *key) {
        auto *text = new QLabel(platform::localized(QString::fromLatin1(key)), content);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(text, row, 0);
        return text;
    };
    const auto value = [&](const char *key, const char *name) {
        label(key);
        auto *field = new QLabel(kBlank, content);
        field->setObjectName(QString::fromLatin1(name));
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(field, row++, 1);
        return field;
    };
    // The fields a person edits come first, in the order the Tab key takes them.
    label("Info_Name");
    mImageName = new QLineEdit(content);
    mImageName->setObjectName(QStringLiteral("infoName"));
    grid->addWidget(mImageName, row++, 1);
    // The four fields several documents share: a label for one document, a tick box for several.
    const auto shared = [&](const char *key, const char *name, QCheckBox **box, QWidget *field, Field which) {
        mFieldLabels.append(label(key));
        *box = new QCheckBox(platform::localized(QString::fromLatin1(key)), content);
        (*box)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Checkbox"));
        (*box)->hide();
        // The box lies in the same grid cell as the label, and setMultipleLayout shows one of the
        // two.
        grid->addWidget(*box, row, 0, Qt::AlignRight);
        field->setObjectName(QString::fromLatin1(name));
        grid->addWidget(field, row++, 1);
        connect(*box, &QCheckBox::toggled, this,
                [this, which](bool ticked) { toggleCheckbox(which, ticked); });
    };
    mDocTitle = new QLineEdit(content);
    shared("Info_Title", "infoTitle", &mTitleCheckbox, mDocTitle, Title);
    mDocURL = new QLineEdit(content);
    shared("Info_URL", "infoURL", &mURLCheckbox, mDocURL, URL);
    mTags = new QLineEdit(content);
    shared("Info_Tags", "infoTags", &mTagsCheckbox, mTags, Tags);
    mDescription = new RKInfoTextViewWithPlaceHolder(content);
    mDescription->setDelegate(this);
    // A plain text edit would otherwise take Tab as a typed character, and the keys could not move
    // on to the next field.
    mDescription->setTabChangesFocus(true);
    mDescription->setFixedHeight(60);
    shared("Info_Description", "infoDescription", &mDescriptionCheckbox, mDescription, Description);
    // The type: a label for one document, a tick box for several of one media type.
    mDocTypeLabel = label("Info_Type");
    mTypeCheckbox = new QCheckBox(platform::localized(QStringLiteral("Info_Type")), content);
    mTypeCheckbox->setObjectName(QStringLiteral("infoTypeCheckbox"));
    mTypeCheckbox->hide();
    grid->addWidget(mTypeCheckbox, row, 0, Qt::AlignRight);
    mImageType = new QComboBox(content);
    mImageType->setObjectName(QStringLiteral("infoType"));
    mImageType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(mImageType, row++, 1);
    connect(mTypeCheckbox, &QCheckBox::toggled, this, [this](bool ticked) { toggleTypeCheckbox(ticked); });
    // The activated signal comes only from a person's choice, so the index set by setTypeMenu does
    // not count as an edit.
    connect(mImageType, qOverload<int>(&QComboBox::activated), this, [this] { popUpMenuChanged(); });
    mImageDate = value("Info_Date", "infoDate");
    mDocSize = value("Info_Pixel_Size", "infoPixelSize");
    mFileSize = value("Info_File_Size", "infoFileSize");
    mDocDuration = value("Info_Duration", "infoDuration");
    label("Info_Shared_By");
    mSharedBy = new QTreeWidget(content);
    mSharedBy->setObjectName(QStringLiteral("infoSharedBy"));
    mSharedBy->setColumnCount(2);
    mSharedBy->setHeaderHidden(true);
    mSharedBy->setRootIsDecorated(false);
    mSharedBy->setSelectionMode(QAbstractItemView::NoSelection);
    mSharedBy->setFocusPolicy(Qt::NoFocus);
    // The names take the spare width and the second column is just as wide as its copy button.
    mSharedBy->header()->setStretchLastSection(false);
    mSharedBy->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    mSharedBy->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    mSharedBy->setFixedHeight(70);
    grid->addWidget(mSharedBy, row++, 1);

    for (QWidget *field :
         std::initializer_list<QWidget *>{mImageName, mDocTitle, mDocURL, mTags, mDescription})
        field->setMinimumWidth(40);

    // Typing marks a field; ending its editing writes it while one document is shown.
    const auto typed = [this](bool &flag) {
        // The flag is held by reference to a member; the connection's context is the controller,
        // so the lambda does not outlive it.
        return [this, &flag] {
            if (!mFilling)
                flag = true;
        };
    };
    connect(mImageName, &QLineEdit::textEdited, this, typed(mNameIsUpdated));
    connect(mDocTitle, &QLineEdit::textEdited, this, typed(mTitleIsUpdated));
    connect(mDocURL, &QLineEdit::textEdited, this, typed(mURLIsUpdated));
    connect(mTags, &QLineEdit::textEdited, this, typed(mTagsIsUpdated));
    // Unlike textEdited of the line edits, textChanged also fires when the code sets the text.
    // This is where mFilling matters most: without it, showing a document would mark its
    // description as edited.
    connect(mDescription, &QPlainTextEdit::textChanged, this, typed(mDescriptionIsUpdated));
    // Return and the later loss of focus both end the editing; the flag, lowered first, lets only
    // the first of them rename.
    connect(mImageName, &QLineEdit::editingFinished, this, [this] {
        if (mDocList.size() == 1 && mNameIsUpdated) {
            mNameIsUpdated = false;
            editTitleOfDocumentTo(mImageName->text());
        }
    });
    // With several documents the end of editing writes nothing; the value waits for its box to be
    // unticked or for saveInfo.
    const auto ended = [this](Field field) {
        return [this, field] {
            if (mDocList.size() == 1)
                commitField(field);
        };
    };
    connect(mDocTitle, &QLineEdit::editingFinished, this, ended(Title));
    connect(mDocURL, &QLineEdit::editingFinished, this, ended(URL));
    connect(mTags, &QLineEdit::editingFinished, this, ended(Tags));
    mTagCompletions = new QStringListModel(this);
    mTagCompleter = new QCompleter(mTagCompletions, this);
    // The completer is only attached to the field, not set as its own completer, which would match
    // the whole line instead of the last tag. The list is already filtered by tagCompletions,
    // hence the unfiltered mode.
    mTagCompleter->setWidget(mTags);
    mTagCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    connect(mTagCompleter, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &tag) { completeLastTag(tag); });
    mTagCompletionDelay = new QTimer(this);
    mTagCompletionDelay->setSingleShot(true);
    mTagCompletionDelay->setInterval(500);
    // Each key starts the timer again, so completions are looked up half a second after the last
    // one.
    connect(mTags, &QLineEdit::textEdited, mTagCompletionDelay, qOverload<>(&QTimer::start));
    connect(mTagCompletionDelay, &QTimer::timeout, this, [this] { offerTagCompletions(); });
    mDescription->installEventFilter(this);
    // Starts in the state without a document, with all the fields closed.
    setInfo(nullptr);
}

bool RKInfoController::eventFilter(QObject *watched, QEvent *event)
{
    // The description ends its editing when it loses the keys.
    if (watched == mDescription && event->type() == QEvent::FocusOut && mDocList.size() == 1)
        commitField(Description);
    // The filter only watches: the focus event must still reach the text view.
    return QObject::eventFilter(watched, event);
}

bool RKInfoController::isTrashSelected() const
{
    return mBrowser && mBrowser->isTrashShown();
}

// False only while the trash is shown and holds documents.
bool RKInfoController::canDrawPlaceHolderForTrash() const
{
    return !isTrashSelected() || !RKOrganizerHandler::sharedOrganizerHandler()->areDocumentsInTrash();
}

QPlainTextEdit *RKInfoController::descriptionField() const
{
    return mDescription;
}

// Showing the selection

void RKInfoController::loadInfo(const QVariantMap &info)
{
    infoView();
    const QString collectionKey = info.value(kCollectionKey).toString();
    QList<std::shared_ptr<RKDocument>> documents;
    // The rows were counted in the collection of the notice. If the browser has moved on to
    // another one during the delay, they would point at the wrong documents, so the list stays
    // empty.
    if (mBrowser && mBrowser->collectionKey() == collectionKey)
        for (const QVariant &row : info.value(kSelectionIndexSet).toList())
            if (auto document = mBrowser->documentAtIndex(row.toInt()))
                documents.append(std::move(document));
    // From two documents to one of them, unless the click that made it landed on the one that stays
    // selected: what was typed for both goes to the one still shown only.
    if (documents.size() == 1 && mPrevDocList.size() == 2 && mBrowser && !mBrowser->isSameItemSelected())
        for (int index = 0; index < 2; ++index)
            if (holds(documents, mPrevDocList[index])) {
                // From A and B to B alone, B is found at index 1 and index 0 is removed. With one
                // document left, commitField no longer asks for a ticked box.
                mPrevDocList.removeAt(1 - index);
                break;
            }
    // When the selection merely grows or shrinks, ticks and typed text stay and nothing is saved
    // yet. The list replaced at the end decides who gets them: text typed for A and B reaches C
    // too once C has joined.
    const bool keep = collectionKey == mCollectionKey && keepsMultipleLayout(documents);
    if (!keep) {
        // Edits typed for the documents shown until now go to them, before the panel shows others.
        saveInfo();
        // A refused commit, such as that of an unticked field, leaves its flag raised. Dropping it
        // here keeps the old text from being written to the next documents.
        setFieldsUpdated(false);
    }
    mCollectionKey = collectionKey;
    mDocList = documents;
    if (keep) {
        // The ticked fields stay for the documents now shown; the type only while they share its menu.
        if (!isTrashSelected() && commonMediaType(mDocList) != mTypeMenuMediaType)
            layoutTypeForSeveral();
    } else if (mDocList.size() > 1) {
        showMultipleSelection();
    } else {
        setInfo(mDocList.isEmpty() ? nullptr : mDocList.first());
    }
    // From here on edits belong to the documents now shown.
    mPrevDocList = mDocList;
}

// Both selections need at least two documents and one in common: from A and B to B and C the
// layout stays, to C and D it does not.
bool RKInfoController::keepsMultipleLayout(const QList<std::shared_ptr<RKDocument>> &documents) const
{
    if (documents.size() < 2 || mPrevDocList.size() < 2)
        return false;
    return std::any_of(mPrevDocList.begin(), mPrevDocList.end(),
                       [&](const std::shared_ptr<RKDocument> &shown) { return holds(documents, shown); });
}

void RKInfoController::changeLibrarySelection(const platform::Notification &notification)
{
    infoView();
    // Saved while mCollectionKey still names the old collection, because a commit uses that key to
    // decide whether to post its update.
    if (!mPrevDocList.isEmpty())
        saveInfo();
    setFieldsUpdated(false);
    mCollectionKey = notification.userInfo.value(kCollectionKey).toString();
    mDocList.clear();
    // No row has been chosen in the new collection yet, so the active document is shown if that
    // collection holds it; otherwise the panel is empty.
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const auto collection = organizer->collectionForKey(mCollectionKey);
    if (active && collection && collection->containsDocumentKey(active->documentKey()))
        mDocList.append(active);
    setInfo(mDocList.isEmpty() ? nullptr : mDocList.first());
    mPrevDocList = mDocList;
}

void RKInfoController::setMultipleLayout(bool multiple)
{
    // In the trash the plain labels stay even for several documents, since nothing can be edited
    // there.
    const bool boxes = multiple && !isTrashSelected();
    for (QLabel *label : std::as_const(mFieldLabels))
        label->setVisible(!boxes);
    for (QCheckBox *box :
         {mTitleCheckbox, mURLCheckbox, mTagsCheckbox, mDescriptionCheckbox, mTypeCheckbox}) {
        // Without the blocker, unticking would run toggleCheckbox, which may write typed text or
        // change the field's state in the middle of the new layout.
        const QSignalBlocker blocker(box);
        box->setChecked(false);
        // The type's box stays hidden here; layoutTypeForSeveral shows it once the media types are
        // known to agree.
        box->setVisible(boxes && box != mTypeCheckbox);
    }
    mDocTypeLabel->show();
}

void RKInfoController::clearFields()
{
    // Clearing the description fires textChanged, which must not count as typing. The rollback
    // restores the former value, so calls may be nested.
    const QScopedValueRollback filling(mFilling, true);
    for (QLineEdit *field : {mImageName, mDocTitle, mDocURL, mTags}) {
        field->clear();
        field->setPlaceholderText({});
    }
    mDescription->clear();
    mSharedBy->clear();
    for (QLabel *field : {mImageDate, mDocSize, mFileSize, mDocDuration})
        field->setText(kBlank);
}

void RKInfoController::setEditable(bool editable)
{
    for (QLineEdit *field : {mImageName, mDocTitle, mDocURL, mTags}) {
        field->setEnabled(editable);
        field->setReadOnly(!editable);
    }
    mDescription->setEditable(editable);
    mImageType->setEnabled(editable);
}

void RKInfoController::setInfo(const std::shared_ptr<RKDocument> &document)
{
    setMultipleLayout(false);
    clearFields();
    // The title appears only when the browser has nothing to show. With documents there but none
    // selected, the fields' own hints say so.
    const bool empty = !mBrowser || mBrowser->isBrowserviewEmpty();
    mNoSelectionTitle->setVisible(!document && empty);
    if (!document) {
        setEditable(false);
        // No entry carries -1, so the menu keeps its items but shows no choice.
        setTypeMenu(mTypeMenuMediaType, -1);
        const QString none = platform::localized(QStringLiteral("NoSelection"));
        for (QLineEdit *field : {mImageName, mDocTitle, mDocURL, mTags})
            field->setPlaceholderText(none);
        return;
    }
    setEditable(!isTrashSelected());
    const QScopedValueRollback filling(mFilling, true);
    const RKDocumentInfo &info = document->documentInfo();
    mImageName->setText(document->documentName());
    // Puts the cursor at the start, so that a long name shows its beginning rather than its end.
    mImageName->setCursorPosition(0);
    const QDateTime date = info.documentCreationDate();
    // Values that are missing keep the "--" that clearFields set; the same goes for the pixel
    // size, the file size and the duration of anything but a movie.
    if (date.isValid())
        mImageDate->setText(QLocale().toString(date.date(), QLocale::LongFormat) + u' ' +
                            QLocale().toString(date.time(), QLocale::ShortFormat));
    setTypeMenu(document->documentMediaType(), info.documentType());
    if (const QSizeF size = storedPixelSize(document); !size.isEmpty())
        mDocSize->setText(pixelSizeText(size));
    updateFileSizeForDocument(document);
    if (document->documentMediaType() == kDocumentMediaTypeMovie) {
        // The measured length, else the stored seconds; a movie never measured shows zero until it is.
        const QString duration = document->durationString();
        mDocDuration->setText(!duration.isEmpty()           ? duration
                              : info.documentDuration() > 0 ? stringFromTimeInterval(info.documentDuration())
                                                            : QStringLiteral("00:00:00"));
    }
    // The space after the comma is for reading only; fieldText removes it again before comparing
    // and writing.
    mTags->setText(info.documentTags().join(QStringLiteral(", ")));
    mTags->setCursorPosition(0);
    mDescription->setPlainText(info.documentDescription());
    mDocTitle->setText(info.documentTitle());
    mDocTitle->setCursorPosition(0);
    mDocURL->setText(info.documentURL());
    mDocURL->setCursorPosition(0);
    reloadShareHistory(document);
}

void RKInfoController::showMultipleSelection()
{
    clearFields();
    mNoSelectionTitle->hide();
    setMultipleLayout(true);
    const QString several = platform::localized(QStringLiteral("MultipleSelection"));
    // All four start closed, and ticking a box opens its own field. The name has no box, so it
    // stays closed while several documents are shown.
    for (QLineEdit *field : {mImageName, mDocTitle, mDocURL, mTags}) {
        field->setEnabled(false);
        field->setReadOnly(true);
        field->setPlaceholderText(several);
    }
    mDescription->setEditable(false);
    if (isTrashSelected()) {
        // Several documents of the trash: read only, no tick boxes.
        setTypeMenu(mTypeMenuMediaType, -1);
        mImageType->setEnabled(false);
        return;
    }
    layoutTypeForSeveral();
}

void RKInfoController::layoutTypeForSeveral()
{
    const int mediaType = commonMediaType(mDocList);
    // A type chosen but not yet written is dropped, because the menu may now be filled for another
    // media type.
    mTypeIsUpdated = false;
    {
        const QSignalBlocker blocker(mTypeCheckbox);
        mTypeCheckbox->setChecked(false);
    }
    mTypeCheckbox->setVisible(mediaType >= 0);
    mDocTypeLabel->setVisible(mediaType < 0);
    // With their media types apart no menu fits them all.
    setTypeMenu(mediaType, -1);
    mImageType->setEnabled(false);
}

QList<std::pair<int, QString>> RKInfoController::typeMenuItems(int mediaType)
{
    if (mediaType == kDocumentMediaTypeMovie) {
        // The number stored with each entry is the type, so the menu's order is free of it. The
        // removal below goes by place, though: the trimmed entry must stay second.
        QList<std::pair<int, QString>> items{{4, QStringLiteral("DocType_Recording")},
                                             {5, QStringLiteral("DocType_Trimmed")},
                                             {3, QStringLiteral("DocType_Imported")},
                                             {8, QStringLiteral("DocType_DeviceMovie")},
                                             {9, QStringLiteral("DocType_CameraMovie")}};
        // Trimming came with the newer systems.
        if (RKSystem::isOSLessThan(kOSVersion10_9))
            items.removeAt(1);
        return items;
    }
    return {{0, QStringLiteral("DocType_Capture")},     {1, QStringLiteral("DocType_WebPage")},
            {2, QStringLiteral("DocType_CameraPhoto")}, {3, QStringLiteral("DocType_Imported")},
            {6, QStringLiteral("DocType_DeviceLink")},  {7, QStringLiteral("DocType_DevicePhoto")}};
}

void RKInfoController::setTypeMenu(int mediaType, int documentType)
{
    // The entries are rebuilt only when the media type changes or none are there yet; a media type
    // of -1 leaves the menu empty.
    if (mediaType != mTypeMenuMediaType || mImageType->count() == 0) {
        mImageType->clear();
        if (mediaType >= 0)
            for (const auto &[type, key] : typeMenuItems(mediaType))
                mImageType->addItem(platform::localized(key), type);
        mTypeMenuMediaType = mediaType;
    }
    // The type is found by its stored number. One that this menu does not have gives index -1,
    // which shows no choice.
    mImageType->setCurrentIndex(mImageType->findData(documentType));
}

void RKInfoController::updateFileSizeForDocument(const std::shared_ptr<RKDocument> &document)
{
    qint64 bytes = 0;
    // Sums every file below the Original folder, hidden ones and those in subfolders included.
    QDirIterator files(document->documentPath() + QStringLiteral("/Original"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    if (bytes > 0)
        mFileSize->setText(readableStringForFileSizeInBytes(bytes));
}

QString RKInfoController::readableStringForFileSizeInBytes(qint64 bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // Steps are of 1000, not 1024, and only a value above 1000 moves on: 1000 bytes stay "1000 B",
    // while 1500000 become "1.5 MB". Beyond TB the number just grows.
    while (value > 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    // "#0.##": at most two decimals, none that are zero.
    QString number = QString::number(value, 'f', 2);
    // 2.00 loses both zeros and then the point. The test for a point ends the loop there, so the
    // zeros of 500.00 before the point survive as 500.
    while (number.contains(u'.') && (number.endsWith(u'0') || number.endsWith(u'.')))
        number.chop(1);
    return number + u' ' + QString::fromLatin1(units[unit]);
}

// Share history

QString RKInfoController::shareNameForCode(int code)
{
    // The code is the index, shared with the table in siteIdForCode, so both must grow together
    // and keep their order. A code outside the table gives an empty name.
    static const char *const names[] = {nullptr,    "Flickr",  "FTP",      "SFTP",        "YouTube",
                                        "Evernote", "Tumblr",  "Dropbox",  "Facebook",    "Twitter",
                                        "Vimeo",    "AirDrop", "Messages", "Google Drive"};
    if (code == 0)
        return platform::localized(QStringLiteral("Dragged out"));
    return code > 0 && code < int(std::size(names)) ? QString::fromLatin1(names[code]) : QString();
}

// Returns the key under which an upload address is stored. Code 0 and unknown codes have none, so
// their rows get no copy button.
QString RKInfoController::siteIdForCode(int code)
{
    static const char *const sites[] = {nullptr,    "flickr",  "ftp",      "sftp",       "youtube",
                                        "evernote", "tumblr",  "dropbox",  "facebook",   "twitter",
                                        "vimeo",    "AirDrop", "Messages", "googledrive"};
    return code > 0 && code < int(std::size(sites)) ? QString::fromLatin1(sites[code]) : QString();
}

void RKInfoController::reloadShareHistory(const std::shared_ptr<RKDocument> &document)
{
    // Clearing also removes the buttons set on the rows, so the list can be refilled whenever the
    // history changes.
    mSharedBy->clear();
    if (!document)
        return;
    const RKDocumentInfo &info = document->documentInfo();
    const QVariantMap uploads = info.documentUploadURLs();
    for (const QVariant &value : info.documentSharedBy()) {
        const int code = value.toInt();
        auto *row = new QTreeWidgetItem(mSharedBy, {shareNameForCode(code)});
        // The copy button of the shown document's own address, whatever the editor shows.
        if (const QString site = siteIdForCode(code); !site.isEmpty() && uploads.contains(site)) {
            auto *copy = new QToolButton(mSharedBy);
            copy->setObjectName(QStringLiteral("copyUploadURL%1").arg(code));
            copy->setAutoRaise(true);
            copy->setText(platform::localized(QStringLiteral("Copy_Upload_URL")));
            // The button keeps only the code; the address is looked up at the click, so it is the
            // one held at that moment.
            connect(copy, &QToolButton::clicked, this, [this, code] { copyUploadURL(code); });
            mSharedBy->setItemWidget(row, 1, copy);
        }
    }
}

void RKInfoController::copyUploadURL(int code)
{
    if (mDocList.size() != 1)
        return;
    const QVariantMap uploads = mDocList.first()->documentInfo().documentUploadURLs();
    const QString site = siteIdForCode(code);
    // Asked again because the uploads may have changed since the button was made.
    if (site.isEmpty() || !uploads.contains(site))
        return;
    QGuiApplication::clipboard()->setText(uploads.value(site).toString());
}

// Committing

void RKInfoController::setFieldsUpdated(bool updated)
{
    mTitleIsUpdated = mURLIsUpdated = mTagsIsUpdated = mDescriptionIsUpdated = mNameIsUpdated = updated;
    mTypeIsUpdated = updated;
}

// Writes whatever is still marked to the documents of mPrevDocList, so callers run it before they
// replace the lists or the collection key. Fields without a raised flag are passed over.
void RKInfoController::saveInfo()
{
    if (!mInfoView)
        return;
    commitField(URL);
    commitField(Title);
    commitField(Description);
    // A name and a measured size belong to one document alone, so they are left out for several.
    if (mPrevDocList.size() == 1) {
        if (mNameIsUpdated) {
            mNameIsUpdated = false;
            editTitleOfDocumentTo(mImageName->text());
        }
        updateSize();
    }
    commitField(Tags);
    if (mTypeIsUpdated)
        docTypeIsUpdated();
}

void RKInfoController::docTitleIsUpdated()
{
    commitField(Title);
}

void RKInfoController::docURLIsUpdated()
{
    commitField(URL);
}

void RKInfoController::docTagsIsUpdated()
{
    commitField(Tags);
}

void RKInfoController::docDescriptionIsUpdated()
{
    commitField(Description);
}

QString RKInfoController::fieldText(Field field) const
{
    switch (field) {
    case Title:
        return mDocTitle->text();
    case URL:
        return mDocURL->text();
    case Tags:
        // Typed text is brought to the form storedValue gives: "sea , sun," becomes "sea,sun".
        // Extra spaces or commas alone are therefore no change.
        return tagsFromText(mTags->text()).join(u',');
    case Description:
        return mDescription->toPlainText();
    }
    return {};
}

QString RKInfoController::storedValue(const std::shared_ptr<RKDocument> &document, Field field) const
{
    const RKDocumentInfo &info = document->documentInfo();
    switch (field) {
    case Title:
        return info.documentTitle();
    case URL:
        return info.documentURL();
    case Tags:
        return info.documentTags().join(u',');
    case Description:
        return info.documentDescription();
    }
    return {};
}

// The unticked argument is needed because a box reports its change after it has lost its tick: the
// test below would then refuse the very text the person has just finished.
void RKInfoController::commitField(Field field, bool unticked)
{
    // Both tables are indexed by the field, so their order must follow the Field enumeration.
    bool *flags[] = {&mTitleIsUpdated, &mURLIsUpdated, &mTagsIsUpdated, &mDescriptionIsUpdated};
    bool &updated = *flags[field];
    QCheckBox *boxes[] = {mTitleCheckbox, mURLCheckbox, mTagsCheckbox, mDescriptionCheckbox};
    // A field of several documents that is not ticked holds nothing to write.
    if (!mInfoView || mPrevDocList.isEmpty() || !updated || isTrashSelected() ||
        (mPrevDocList.size() > 1 && !boxes[field]->isChecked() && !unticked) ||
        (field == Description && mDescription->isPlaceholderDrawn()))
        return;
    // Lowered before the writing, so that a second end of editing, such as losing the focus after
    // Return, finds nothing left to write.
    updated = false;
    const QString value = fieldText(field);
    bool changed = false;
    int last = 0;
    for (const std::shared_ptr<RKDocument> &document : std::as_const(mPrevDocList)) {
        // Documents that already hold the value are skipped: setting "B" on titles A, B and B
        // makes one write, and setting it again makes none and posts nothing.
        if (storedValue(document, field) == value)
            continue;
        RKDocumentInfo &info = document->documentInfo();
        const QString key = document->documentKey();
        switch (field) {
        case Title:
            last = info.updateDocumentTitle(value, key);
            break;
        case URL:
            last = info.updateDocumentURL(value, key);
            break;
        case Tags:
            last = info.updateTags(tagsFromText(value), key);
            break;
        case Description:
            last = info.updateDescription(value, key);
            break;
        }
        if (!succeeded(last)) {
            // The field shows what the library holds, and the person learns that the change was not kept.
            const QScopedValueRollback filling(mFilling, true);
            // Tags come back joined by bare commas and get their space again, so the field looks
            // as setInfo would fill it.
            const QString stored = storedValue(document, field);
            if (field == Description)
                mDescription->setPlainText(stored);
            else if (field == Tags)
                mTags->setText(QString(stored).replace(u',', QStringLiteral(", ")));
            else
                (field == Title ? mDocTitle : mDocURL)->setText(stored);
            reportFailedEdit(document);
            // The first failure ends the run. Documents before it keep the new value, and those
            // after it are left as they were.
            break;
        }
        changed = true;
        if (field == Tags)
            tagMovieFile(document);
    }
    // Posted once for the whole run, with the result of the last write tried: a run that began
    // well and then failed reports the failure.
    if (changed)
        postNotificationForErrorState(last);
}

void RKInfoController::reportFailedEdit(const std::shared_ptr<RKDocument> &document)
{
    platform::presentError(
        platform::localized(QStringLiteral("Info_Edit_Failed_Title")),
        platform::localized(QStringLiteral("Info_Edit_Failed_Msg")).arg(document->documentName()));
}

void RKInfoController::postNotificationForErrorState(int result)
{
    // A smart or search collection may no longer hold what was edited.
    const int type = RKOrganizerHandler::sharedOrganizerHandler()->collectionTypeForKey(mCollectionKey);
    // Other collections hold a document whatever its fields say, so only these two kinds are told.
    if (type == RKCollection::kSmart || type == RKCollection::kSearch)
        center().post(kHistoryUpdatedNotificationKey, this,
                      {{kDocumentUpdateState, 3}, {kDatabaseErrorState, result}});
}

void RKInfoController::docTypeIsUpdated()
{
    // With no entry chosen the data is invalid and nothing is written; this also covers a menu
    // emptied for mixed media types.
    const QVariant chosen = mImageType ? mImageType->currentData() : QVariant();
    if (!mInfoView || !mTypeIsUpdated || mPrevDocList.isEmpty() || isTrashSelected() || !chosen.isValid())
        return;
    mTypeIsUpdated = false;
    const int type = chosen.toInt();
    bool changed = false;
    int last = 0;
    for (const std::shared_ptr<RKDocument> &document : std::as_const(mPrevDocList)) {
        // A type of the other media type's menu is never given to a document.
        if (document->documentMediaType() != mTypeMenuMediaType)
            continue;
        last = document->documentInfo().updateType(type, document->documentKey());
        if (!succeeded(last)) {
            // The menu goes back to the type of the document that failed, and the run stops as it
            // does in commitField.
            const QScopedValueRollback filling(mFilling, true);
            mImageType->setCurrentIndex(mImageType->findData(document->documentType()));
            reportFailedEdit(document);
            break;
        }
        changed = true;
    }
    if (changed)
        postNotificationForErrorState(last);
}

void RKInfoController::popUpMenuChanged()
{
    if (mFilling)
        return;
    mTypeIsUpdated = true;
    // For one document the choice is written at once, together with tags typed but not yet
    // committed. For several it stays marked until saveInfo.
    if (mDocList.size() == 1) {
        docTypeIsUpdated();
        docTagsIsUpdated();
    }
}

// Only opens or closes the menu. A type already chosen is not written here but waits for saveInfo.
void RKInfoController::toggleTypeCheckbox(bool ticked)
{
    mImageType->setEnabled(ticked);
}

void RKInfoController::toggleCheckbox(Field field, bool ticked)
{
    QWidget *fields[] = {mDocTitle, mDocURL, mTags, mDescription};
    bool *flags[] = {&mTitleIsUpdated, &mURLIsUpdated, &mTagsIsUpdated, &mDescriptionIsUpdated};
    const QString several = platform::localized(QStringLiteral("MultipleSelection"));
    // Handled apart because it is not a line edit; the cast further down relies on this branch
    // having returned.
    if (field == Description) {
        // What was typed is written while the view still holds it as typed.
        if (!ticked && *flags[field])
            commitField(field, true);
        mDescription->setEditable(ticked);
        if (ticked)
            mDescription->setFocus();
        return;
    }
    auto *line = static_cast<QLineEdit *>(fields[field]);
    if (ticked) {
        line->setEnabled(true);
        line->setReadOnly(false);
        line->setPlaceholderText({});
        line->setFocus();
        // Text left from an earlier edit is selected, so that typing replaces it. Tags are left
        // unselected, so that typing adds to them.
        if (field != Tags)
            line->selectAll();
        return;
    }
    if (*flags[field]) {
        // Unticked after typing: the value goes to every shown document now.
        commitField(field, true);
    } else {
        // Nothing was typed since the last write, so the field is emptied: a line edit shows its
        // hint only while it has no text.
        line->clear();
    }
    line->setEnabled(false);
    line->setReadOnly(true);
    line->setPlaceholderText(several);
}

// Renaming

void RKInfoController::editTitleOfDocumentTo(const QString &name)
{
    // With no document in the panel the name goes to the active document.
    std::shared_ptr<RKDocument> document =
        mDocList.isEmpty() ? RKEngine::sharedEngine()->getActiveDocument() : mDocList.first();
    if (!document || name == document->documentName())
        return;
    // The field is null until the panel is built. An error below uses infoView() as its parent,
    // which builds it if needed, so the field is tested again afterwards.
    if (mImageName)
        mImageName->setText(name);
    const int result = RKOrganizerHandler::sharedOrganizerHandler()->renameDocument(document, name);
    if (result == RKOrganizerHandler::kRenamed)
        return;
    // A taken name has its own message; every other failure is shown as a name with characters
    // that are not allowed.
    if (result == RKOrganizerHandler::kNameExists)
        platform::presentError(QStringLiteral(" "),
                               platform::localized(QStringLiteral("DUPLICATE_NAME")).arg(name), infoView());
    else
        platform::presentError(
            platform::localized(QStringLiteral("INVALID_FILENAME_CHARACTERS_NAME")).arg(name),
            platform::localized(QStringLiteral("INVALID_FILENAME_CHARACTERS_TITLE")), infoView());
    if (mImageName) {
        // The rename did not take, so the field returns to the name the document still has.
        const QScopedValueRollback filling(mFilling, true);
        mImageName->setText(document->documentName());
    }
}

QStringList RKInfoController::tagCompletions(const QStringList &libraryTags, const QString &prefix)
{
    // Both sides are folded, so "et" finds "Étude". An empty start offers nothing rather than
    // every tag.
    const QString start = folded(prefix);
    QStringList found;
    if (start.isEmpty())
        return found;
    for (const QString &tag : libraryTags)
        if (folded(tag).startsWith(start) && !found.contains(tag))
            found.append(tag);
    return found;
}

void RKInfoController::offerTagCompletions()
{
    // Only the part after the last comma is being typed: "sea, be" looks up "be".
    const QString typed = mTags->text().section(u',', -1).trimmed();
    const auto database = RKDatabaseInterface::sharedDatabaseInterface();
    // The focus may have left during the half second, and then the database is not read at all. A
    // read that gives no result counts as an empty list.
    const QStringList found = mTags->hasFocus() && !mTags->isReadOnly() && database
                                  ? tagCompletions(database->readAllTags().value_or(QStringList()), typed)
                                  : QStringList();
    if (found.isEmpty()) {
        // Takes away a popup still open from an earlier start that did match.
        mTagCompleter->popup()->hide();
        return;
    }
    mTagCompletions->setStringList(found);
    mTagCompleter->complete();
}

void RKInfoController::completeLastTag(const QString &tag)
{
    QStringList parts = mTags->text().split(u',');
    // Only the last part is replaced: choosing "beach" turns "sea, be" into "sea, beach".
    // Splitting gives at least one part even for empty text, so there is a last one.
    parts.last() = parts.size() > 1 ? QStringLiteral(" ") + tag : tag;
    mTags->setText(parts.join(u','));
    // Text set by the code does not fire textEdited, so the flag is raised by hand; otherwise the
    // completed tag would not be written when the editing ends.
    if (!mFilling)
        mTagsIsUpdated = true;
}
