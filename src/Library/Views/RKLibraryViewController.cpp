/*
 * Runs the library's source list: it builds the tree of collections, announces which one is
 * selected, and carries out the commands on collections and trash. A load clears the tree, adds
 * the nodes section by section, then restores the saved order and selection. Selection changes end
 * in selectionDidChange, which saves the active document and posts the new selection. Commands
 * pass through validate, then call the organizer, whose result code decides whether the tree
 * follows or an error is shown. While mSelecting is set the selection handler stays silent, which
 * protects rebuilds and removals.
 */
#include "Library/Views/RKLibraryViewController.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryNotifications.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKOrganizeErrorHandler.h"
#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKOutlineView.h"
#include "Library/Views/RKSourceListModel.h"
#include "Library/Views/RKStatusViewHandler.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorPresenter.h"

#include <QAction>
#include <QIcon>
#include <QItemSelectionModel>
#include <QVBoxLayout>

namespace {

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

bool isSuccess(int code)
{
    return RKOrganizeErrorHandler::isSuccess(code);
}

// Anything that does not read as a dictionary becomes an empty map, which the callers treat as
// having no entry.
QVariantMap resource(const QString &name)
{
    return platform::PropertyList::readFile(
               platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("plist")))
        .toMap();
}

} // namespace

RKLibraryViewController::RKLibraryViewController(RKOrganizerHandler *organizer,
                                                 RKBrowserViewController *browser, QObject *parent)
    : QObject(parent), mOrganizer(organizer), mBrowser(browser), mModel(new RKSourceListModel(this))
{
    // The model asks for a collection's type by key; without an organizer the answer is 0.
    mModel->setCollectionTypeSource(
        [this](const QString &key) { return mOrganizer ? int(mOrganizer->collectionTypeForKey(key)) : 0; });
    // Saves the section's keys in their new order, under the default that orderChildren reads at
    // the next load.
    connect(mModel, &RKSourceListModel::collectionsReordered, this, [](RKOutlineNode *section) {
        QStringList keys;
        for (qsizetype index = 0; index < section->numberOfChildren(); ++index)
            keys.append(section->childAtIndex(index)->collectionKey());
        defaults().setObject(keys, section->collectionType() == RKOutlineNode::kSmart ? kSmartCollectionKeys
                                                                                      : kNewCollectionKeys);
    });
    connect(mModel, &RKSourceListModel::renameRequested, this,
            [this](RKOutlineNode *node, const QString &name) { renameCollectionWithGivenName(node, name); });
    connect(mModel, &RKSourceListModel::documentsDropped, this,
            [this](RKOutlineNode *target, RKSourceListModel::DropKind kind, const QString &source,
                   const QStringList &keys) {
                if (!mOrganizer)
                    return;
                // A drop kind other than the three below makes no call to the organizer and keeps
                // this value.
                int code = 101;
                if (kind == RKSourceListModel::DropKind::AddToCollection ||
                    kind == RKSourceListModel::DropKind::MoveToTrash ||
                    kind == RKSourceListModel::DropKind::Restore)
                    code = mOrganizer->addDocumentForKeys(keys, source, target->collectionKey());
                // A successful drop that concerns the trash is announced as a history update with
                // state 2. This controller observes that notification too, and newdocumentIsAdded
                // handles it.
                if (!isSuccess(code))
                    putupError(code, kRenameError);
                else if (kind != RKSourceListModel::DropKind::AddToCollection)
                    center().post(kHistoryUpdatedNotificationKey, mOrganizer,
                                  {{kDocumentUpdateState, 2}, {kRedoDocumentDelete, false}});
                updateTrashIcon();
            });
    // The actions must exist before setBrowser, which ends by validating them, and before view(),
    // which looks them up for its menus.
    buildActions();
    setBrowser(browser);

    QPointer<RKLibraryViewController> self(this);
    // Wraps a handler that needs nothing from the notification: it moves to the main thread and
    // runs only if the controller still exists.
    const auto onMain = [self](std::function<void(RKLibraryViewController &)> fn) {
        return [self, fn](const platform::Notification &) {
            platform::onMainThread([self, fn] {
                if (self)
                    fn(*self);
            });
        };
    };
    observe(kHistoryUpdatedNotificationKey, [self](const platform::Notification &notification) {
        // The map is copied here because the block may run after the notification is gone.
        const QVariantMap info = notification.userInfo;
        platform::onMainThread([self, info] {
            if (self)
                self->newdocumentIsAdded(info);
        });
    });
    observe(RKCollectionsDidLoadNotification,
            onMain([](RKLibraryViewController &c) { c.collectionLoaded(); }));
    observe(kItemsAreDeletedFromTrashNotification,
            onMain([](RKLibraryViewController &c) { c.updateTrashIcon(); }));
    observe(KNewDocumentIscreatedNotification, [self](const platform::Notification &notification) {
        const int media = notification.userInfo.value(kDocumentMediaType).toInt();
        platform::onMainThread([self, media] {
            if (self)
                self->selectDefaultCollectionWithType(media);
        });
    });
    // A cancelled import announces the current selection again, so that its observers act on it
    // anew.
    observe(kDocumentImportIsCancelled, onMain([](RKLibraryViewController &c) { c.selectionDidChange(); }));
    observe(kDocumentSharedByIsUpdatedNotification,
            onMain([](RKLibraryViewController &c) { c.showNonEmptySmartCollections(); }));
}

// Every handler was registered with this object as its owner, so one call removes them. The view
// is created without a parent and is therefore deleted here.
RKLibraryViewController::~RKLibraryViewController()
{
    center().removeObserver(this);
    delete mView;
}

void RKLibraryViewController::setBrowser(RKBrowserViewController *browser)
{
    // Drops the links from the old browser's selection to this object; otherwise a browser no
    // longer in use would keep triggering validation.
    if (mBrowser)
        disconnect(mBrowser->selectionModel(), nullptr, this, nullptr);
    mBrowser = browser;
    // The commands follow what is selected here and in the browser.
    if (mBrowser)
        connect(mBrowser->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { validateAll(); });
    validateAll();
}

// Gives the tree the keyboard focus and loads nothing; before view() has built the tree it has no
// effect.
void RKLibraryViewController::loadLibraryView()
{
    if (mLibraryView)
        mLibraryView->setFocus(Qt::OtherFocusReason);
}

void RKLibraryViewController::observe(const QString &name,
                                      std::function<void(const platform::Notification &)> handler)
{
    center().addObserver(name, nullptr, std::move(handler), this);
}

// Builds the widgets on the first call and returns the same ones afterwards. Methods that touch
// mLibraryView check it because they can run before this.
QWidget *RKLibraryViewController::view()
{
    if (mView)
        return mView;
    mView = new QWidget;
    mView->setObjectName(QStringLiteral("sourceList"));
    auto *layout = new QVBoxLayout(mView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mLibraryView = new RKOutlineView(mModel, mView);
    layout->addWidget(mLibraryView, 1);
    mStatusViewHandler = new RKStatusViewHandler(mView);
    mStatusViewHandler->setAddMenuActions(
        {action(Command::NewCollection), action(Command::NewSmartCollection)});
    mStatusViewHandler->setSettingsMenuActions(
        {action(Command::Rename), action(Command::EditSmartCollection), action(Command::DuplicateCollection),
         action(Command::Delete), nullptr, action(Command::EmptyTrash), action(Command::DeleteFromTrash),
         action(Command::RestoreAll), action(Command::RestoreSelected)});
    // Validated as the menu opens, since the trash's content or a running name edit can change
    // without a selection signal.
    connect(mStatusViewHandler, &RKStatusViewHandler::menuAboutToShow, this, [this] { validateAll(); });
    connect(mStatusViewHandler, &RKStatusViewHandler::infoRequested, this, [this] {
        if (mInfoRequestHandler)
            mInfoRequestHandler();
    });
    layout->addWidget(mStatusViewHandler);
    mLibraryView->setContextActions({action(Command::NewCollection), action(Command::NewSmartCollection),
                                     action(Command::Rename), action(Command::EditSmartCollection),
                                     action(Command::DuplicateCollection), action(Command::Delete), nullptr,
                                     action(Command::EmptyTrash), action(Command::RestoreAll)});
    connect(mLibraryView, &RKOutlineView::contextMenuAboutToShow, this, [this] { validateAll(); });
    connect(mLibraryView, &RKOutlineView::deleteRequested, this, [this] { deleteCollection(); });
    connect(mLibraryView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Set while the tree is rebuilt or a node is removed; reacting to those passing changes
        // would announce a selection that does not last.
        if (mSelecting)
            return;
        // An empty selection is not allowed: the row goes back.
        if (!selectedNode()) {
            // Row 0 is a section heading, so row 1 is the first collection while that section is
            // open. A selected heading counts as no selection and comes here too. Selecting the
            // row calls this handler again, hence the return.
            selectRow(1);
            return;
        }
        selectionDidChange();
    });
    connect(mLibraryView, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        // Collapsing hides the section's rows, so a selection among them moves to row 1. The state
        // is saved for the smart and plain sections only; the library section is opened again
        // whenever nodes are added to it.
        const RKOutlineNode *section = mModel->nodeForIndex(index);
        if (const RKOutlineNode *selected = selectedNode(); selected && selected->parentNode() == section)
            selectRow(1);
        if (section->collectionType() == RKOutlineNode::kSmart)
            defaults().setObject(false, kSmartCollectionIsExpanded);
        else if (section->collectionType() == RKOutlineNode::kPlain)
            defaults().setObject(false, kNewCollectionIsExpanded);
    });
    connect(mLibraryView, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const RKOutlineNode *section = mModel->nodeForIndex(index);
        if (section->collectionType() == RKOutlineNode::kSmart)
            defaults().setObject(true, kSmartCollectionIsExpanded);
        else if (section->collectionType() == RKOutlineNode::kPlain)
            defaults().setObject(true, kNewCollectionIsExpanded);
    });
    // Repeated now that the tree exists, because the commands on collections depend on its
    // selected node.
    validateAll();
    return mView;
}

// Actions

void RKLibraryViewController::buildActions()
{
    // Makes one action per command. The command's number is stored as the action's data, which is
    // how action() and validateAll() find their way back from action to command.
    const auto add = [this](Command command, const char *key, std::function<void()> run) {
        auto *made = new QAction(platform::localized(QString::fromLatin1(key)), this);
        made->setData(int(command));
        connect(made, &QAction::triggered, this, [this, command, run] {
            // A shortcut or a stale menu reaches here unchecked.
            if (validate(command))
                run();
        });
        mActions.append(made);
    };
    add(Command::NewCollection, "New_Collection_Menu", [this] { createCollection(kPlainCollectionTag); });
    add(Command::NewSmartCollection, "New_Smart_Collection_Menu",
        [this] { createCollection(RKOutlineNode::kSmart); });
    add(Command::Rename, "Rename_Collection_Menu", [this] { renameCollection(); });
    add(Command::EditSmartCollection, "Edit_Smart_Collection_Menu", [this] { editSmartCollection(); });
    add(Command::DuplicateCollection, "Duplicate_Collection_Menu", [this] { duplicateCollection(); });
    add(Command::Delete, "Delete_Collection_Menu", [this] { deleteCollection(); });
    add(Command::EmptyTrash, "Empty_Trash_Menu", [this] { emptyTrash(); });
    add(Command::DeleteFromTrash, "Delete_From_Trash_Menu", [this] { deleteSelectedDocumentFromTrash(); });
    add(Command::RestoreAll, "Restore_All_Menu", [this] { restoreToOriginal(); });
    add(Command::RestoreSelected, "Restore_Selected_Menu", [this] { restoreToOriginalSelectedDocuments(); });
}

// Returns null when no action carries the command, which happens if it is asked before
// buildActions has run.
QAction *RKLibraryViewController::action(Command command) const
{
    for (QAction *found : mActions)
        if (found->data().toInt() == int(command))
            return found;
    return nullptr;
}

// Brings the enabled state of the actions up to date; call it after anything that validate() looks
// at has changed.
void RKLibraryViewController::validateAll()
{
    for (QAction *each : std::as_const(mActions))
        each->setEnabled(validate(Command(each->data().toInt())));
}

bool RKLibraryViewController::isTrashShownInBrowser() const
{
    if (!mBrowser)
        return false;
    // A collection inside the trash counts as well, recognised by the type of its parent.
    return mBrowser->collectionType() == RKCollection::kTrash ||
           mBrowser->parentCollectionType() == RKCollection::kTrash;
}

// The single place that decides whether a command may run, used both to enable the actions and to
// check again when one is triggered.
bool RKLibraryViewController::validate(Command command) const
{
    const RKOutlineNode *node = selectedNode();
    // While a name is being typed, the commands that act on the selected collection are off, so it
    // cannot be deleted or duplicated under the open editor.
    const bool editing = mLibraryView && mLibraryView->isEditing();
    switch (command) {
    case Command::NewCollection:
    case Command::NewSmartCollection:
        return true;
    case Command::EditSmartCollection:
    case Command::DuplicateCollection:
        return isSmartCollectionSelected() && !editing;
    case Command::Rename:
    case Command::Delete:
        return node && node->canDeleteNode() && !editing;
    case Command::EmptyTrash:
    case Command::RestoreAll:
        // These two act on the whole trash, so neither the tree's nor the browser's selection
        // matters.
        return mOrganizer && mOrganizer->areDocumentsInTrash();
    case Command::DeleteFromTrash:
    case Command::RestoreSelected:
        // Only on the trash's own documents: with another collection shown the browser's selection is
        // live documents.
        return mOrganizer && mOrganizer->areDocumentsInTrash() && isTrashShownInBrowser() &&
               !selectedTrashedDocuments().isEmpty();
    }
    return false;
}

// The tree

QString RKLibraryViewController::defaultCollectionNameForType(int category)
{
    const QVariantMap info = resource(QStringLiteral("RKDefaultCollectionInfo"));
    // The map is walked in the order of its keys and the first match wins, so an any-media entry
    // with an earlier key comes before an exact match. An entry without a category reads as 0. The
    // result is the entry's key, not a localized name.
    for (auto entry = info.constBegin(); entry != info.constEnd(); ++entry) {
        const int held = entry.value().toMap().value(QStringLiteral("Category")).toInt();
        // A category of any media (2) holds every media type.
        if (held == category || held == 2)
            return entry.key();
    }
    return {};
}

QImage RKLibraryViewController::image(const QString &name) const
{
    // Rendered at 16 by 16, the size used for the icons in the tree.
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("svg"));
    return QIcon(path).pixmap(16, 16).toImage();
}

void RKLibraryViewController::applyLibraryCategoryLook(RKOutlineNode &node)
{
    const QVariantMap localized = resource(QStringLiteral("DefaultCollectionsLocalized"));
    // Two steps: the localized table turns the stored name into the key of the look table. A name
    // missing from the first table is looked up directly under the node's own name.
    const QString entry = localized.value(node.collectionInfo().value(kCollectionName).toString()).toString();
    const QVariantMap look = resource(QStringLiteral("RKDefaultCollectionInfo"))
                                 .value(entry.isEmpty() ? node.collectionName() : entry)
                                 .toMap();
    // A category without an entry keeps the name it already has and gets no image.
    if (look.isEmpty())
        return;
    node.setCollectionImage(image(look.value(QStringLiteral("Image")).toString()));
    node.setCollectionName(platform::localized(look.value(QStringLiteral("Name")).toString()));
    // A missing category counts as 2, any media, so the collection accepts each new document type.
    node.setCollectionCategory(look.value(QStringLiteral("Category"), 2).toInt());
    node.setCollectionOrder(look.value(QStringLiteral("Order")).toInt());
}

RKOutlineNode *RKLibraryViewController::sectionForType(int type, bool create)
{
    // Library categories and the trash live together in the library section; other types have a
    // section of their own. For example, asking for kTrash returns the library section and not the
    // trash node.
    const int sectionType = type == RKOutlineNode::kLibraryCategory || type == RKOutlineNode::kTrash
                                ? int(RKOutlineNode::kLibrarySection)
                                : type;
    RKOutlineNode *root = mModel->root();
    // An existing section is reused. With create false, a missing one gives null, so callers that
    // only look do not leave empty sections behind.
    if (RKOutlineNode *found = root->getNodeOfType(sectionType))
        return found;
    if (!create)
        return nullptr;
    auto section = std::make_unique<RKOutlineNode>();
    section->setCollectionType(sectionType);
    // The library goes to place 0, smart collections to 1 and plain ones to 2. If the smart
    // section comes before any library it takes 0, and a library added later is inserted in front
    // of it.
    int position = 0;
    if (sectionType == RKOutlineNode::kLibrarySection) {
        section->setCollectionName(platform::localized(QStringLiteral("Library")));
    } else if (sectionType == RKOutlineNode::kSmart) {
        section->setCollectionName(platform::localized(QStringLiteral("SmartCollections")));
        position = 1;
    } else {
        section->setCollectionName(platform::localized(QStringLiteral("Collections")));
        position = 2;
    }
    // Sections keep their order whichever comes first.
    if (sectionType == RKOutlineNode::kSmart &&
        root->getNodeOfType(RKOutlineNode::kLibrarySection) == nullptr)
        position = 0;
    // The plain pointer is taken before ownership moves into the model; the unique pointer is
    // empty after the insertion.
    RKOutlineNode *made = section.get();
    mModel->insertNode(root, std::move(section), position);
    return made;
}

RKOutlineNode *RKLibraryViewController::createNodeWithInfo(const QVariantMap &info)
{
    const int type = info.value(kCollectionType).toInt();
    // Unknown types are refused before a section is asked for, since that request would create
    // one.
    if (type != RKOutlineNode::kLibraryCategory && type != RKOutlineNode::kTrash &&
        type != RKOutlineNode::kSmart && type != RKOutlineNode::kPlain)
        return nullptr;
    RKOutlineNode *section = sectionForType(type, true);
    auto node = std::make_unique<RKOutlineNode>();
    node->setCollectionInfo(info);
    node->setCollectionType(type);
    node->setIsLeafNode(true);
    node->setCollectionName(info.value(kCollectionName).toString());
    // Nodes go to the end of their section, except library categories, which take the order from
    // their look.
    qsizetype position = section->numberOfChildren();
    if (type == RKOutlineNode::kLibraryCategory) {
        applyLibraryCategoryLook(*node);
        position = node->collectionOrder();
    } else if (type == RKOutlineNode::kTrash) {
        node->setCollectionName(platform::localized(QStringLiteral("ThrashCollection")));
        // The image's name is remembered so that newdocumentIsAdded can tell whether the icon has
        // to change at all.
        mTrashImage = mOrganizer && mOrganizer->areDocumentsInTrash() ? QStringLiteral("trash_full")
                                                                      : QStringLiteral("trash_empty");
        node->setCollectionImage(image(mTrashImage));
    } else {
        node->setCollectionImage(image(type == RKOutlineNode::kSmart ? QStringLiteral("smartColection")
                                                                     : QStringLiteral("collections")));
    }
    RKOutlineNode *made = node.get();
    mModel->insertNode(section, std::move(node), position);
    if (mLibraryView) {
        // Both sections open unless the user closed them (the registered defaults are YES).
        const auto open = [](const QString &key) {
            return defaults().objectForKey(key).value<bool>() || !defaults().objectForKey(key).isValid();
        };
        const bool expand =
            section->collectionType() == RKOutlineNode::kLibrarySection ||
            (section->collectionType() == RKOutlineNode::kSmart && open(kSmartCollectionIsExpanded)) ||
            (section->collectionType() == RKOutlineNode::kPlain && open(kNewCollectionIsExpanded));
        if (expand)
            mLibraryView->expand(mModel->indexForNode(section));
    }
    return made;
}

void RKLibraryViewController::createCollectionNodesWithInfo(const QVariantList &infos)
{
    // The held-back list belongs to one load; entries from an earlier load would show up twice.
    mEmptyCollectionList.clear();
    // Decided once and then kept: the value is written only if none is stored, and it is true when
    // this launch is an upgrade.
    if (!defaults().objectForKey(kIsUpdate).isValid())
        defaults().setObject(RKAppStatus::appStatus()->launchType() == RKAppStatus::kUpgradeLaunch,
                             kIsUpdate);
    const bool showAll = defaults().boolForKey(kIsUpdate);
    // These smart collections appear even when empty. They are recognised by their localized
    // names, so the infos must carry the names in the same language.
    const QStringList always{platform::localized(QStringLiteral("Recent")),
                             platform::localized(QStringLiteral("SCREEN_SNAPS")),
                             platform::localized(QStringLiteral("Screencasts"))};
    for (const QVariant &entry : infos) {
        const QVariantMap info = entry.toMap();
        const bool smart = info.value(kCollectionType).toInt() == RKOutlineNode::kSmart;
        const QString key = info.value(kCollectionKey).toString();
        // A smart collection is held back only if all conditions meet: not everything is to be
        // shown, its name is not in the list above, it was not shown before, and it has no
        // documents. One with 3 documents appears; an empty one appears if its key was recorded
        // earlier. Those held back wait for showNonEmptySmartCollections.
        if (smart && !showAll && !always.contains(info.value(kCollectionName).toString()) &&
            !wasCollectionShownInPreviousLaunch(key) && info.value(kDocumentCount).toLongLong() <= 0) {
            mEmptyCollectionList.append(info);
            continue;
        }
        createNodeWithInfo(info);
        // Recorded so that the collection stays visible at the next launch even if it has become
        // empty.
        if (smart)
            didUpdateCollectionList(key, true);
    }
}

void RKLibraryViewController::orderChildren(int type, const QString &defaultsKey)
{
    // Without a stored order, or without the section, the children stay as they were added.
    const QVariant stored = defaults().objectForKey(defaultsKey);
    RKOutlineNode *section = sectionForType(type, false);
    if (!stored.isValid() || !section)
        return;
    const QStringList order = stored.toStringList();
    QList<RKOutlineNode *> children;
    for (qsizetype index = 0; index < section->numberOfChildren(); ++index)
        children.append(section->childAtIndex(index));
    // Children are ranked by their place in the stored order, and unknown keys rank after all of
    // it. With the order B, A and the children A, C, B the ranks are 1, 2, 0 and the result is B,
    // A, C. The stable sort keeps several unknown children in their present order.
    std::stable_sort(children.begin(), children.end(),
                     [&order](const RKOutlineNode *a, const RKOutlineNode *b) {
                         const auto rank = [&order](const RKOutlineNode *node) {
                             const qsizetype at = order.indexOf(node->collectionKey());
                             return at < 0 ? order.size() : at;
                         };
                         return rank(a) < rank(b);
                     });
    // Filled from the front: each move brings a node to its final place and leaves the places
    // before it untouched.
    for (qsizetype index = 0; index < children.size(); ++index)
        mModel->moveNode(children[index], index);
}

void RKLibraryViewController::collectionLoaded()
{
    if (!mOrganizer)
        return;
    // Makes sure the tree exists, as the lines below use it without a check.
    view();
    // Clearing the model also empties the selection; the handler would answer by selecting a row
    // in a half-built tree.
    mSelecting = true;
    mModel->clear();
    QVariantList infos;
    // Lazy listing applies to this one query, and only on a first launch; it is switched off again
    // right after.
    mOrganizer->setEnableLazyListing(RKAppStatus::appStatus()->launchType() == RKAppStatus::kFirstLaunch);
    mOrganizer->collectionListForDisplay(infos);
    mOrganizer->setEnableLazyListing(false);
    createCollectionNodesWithInfo(infos);
    orderChildren(RKOutlineNode::kSmart, kSmartCollectionKeys);
    orderChildren(RKOutlineNode::kPlain, kNewCollectionKeys);
    if (RKOutlineNode *first = mModel->root()->childAtIndex(0))
        mLibraryView->expand(mModel->indexForNode(first));
    mSelecting = false;

    // The selection is restored after mSelecting is cleared, so the handler runs and observers
    // learn which collection is shown.
    const QString stored = defaults().stringForKey(kSelectedCollectionKeyDefault);
    const RKOutlineNode *node = nullptr;
    // The stored collection may have been deleted since, or be held back as empty. In both cases
    // no node is found and row 1 is selected instead.
    if (!stored.isEmpty() && mOrganizer->collectionForKey(stored)) {
        const int type = int(mOrganizer->collectionTypeForKey(stored));
        if (RKOutlineNode *section = sectionForType(type, false))
            node = section->getNodeWithKey(stored);
    }
    if (node)
        selectItem(node);
    else
        selectRow(1);
}

// Selection

RKOutlineNode *RKLibraryViewController::selectedNode() const
{
    if (!mLibraryView)
        return nullptr;
    const QModelIndexList rows = mLibraryView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    RKOutlineNode *node = mModel->nodeForIndex(rows.first());
    // Section headings are not leaves, so a selected heading is reported as no selection.
    return node && node->isLeafNode() ? node : nullptr;
}

void RKLibraryViewController::selectRow(int row)
{
    if (!mLibraryView)
        return;
    // A row that does not exist is ignored and the selection stays as it is.
    const QModelIndex index = mLibraryView->indexForRow(row);
    if (index.isValid())
        mLibraryView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
}

// Selects by node rather than by row, so it does not depend on which sections are open above it.
void RKLibraryViewController::selectItem(const RKOutlineNode *node)
{
    const QModelIndex index = mModel->indexForNode(node);
    if (mLibraryView && index.isValid())
        mLibraryView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
}

void RKLibraryViewController::selectCollection(const QString &key)
{
    RKOutlineNode *root = mModel->root();
    for (qsizetype index = 0; index < root->numberOfChildren(); ++index) {
        if (RKOutlineNode *found = root->childAtIndex(index)->getNodeWithKey(key)) {
            // Selecting the row that is already selected sends no signal. Calling
            // selectionDidChange directly makes sure the request is announced in that case as
            // well.
            if (found == selectedNode())
                selectionDidChange();
            else
                selectItem(found);
            return;
        }
    }
}

void RKLibraryViewController::selectDefaultCollectionWithType(int category)
{
    const RKOutlineNode *library = sectionForType(RKOutlineNode::kLibraryCategory, false);
    if (!library)
        return;
    // A category of any media (2) holds every new document.
    for (qsizetype index = 0; index < library->numberOfChildren(); ++index) {
        const RKOutlineNode *child = library->childAtIndex(index);
        // The type is checked because the trash is in the same section and must not be chosen for
        // a new document. The first fitting child wins, in the order shown in the tree.
        if (child->collectionType() == RKOutlineNode::kLibraryCategory &&
            (child->collectionCategory() == category || child->collectionCategory() == 2)) {
            selectCollection(child->collectionKey());
            return;
        }
    }
}

void RKLibraryViewController::selectionDidChange()
{
    const RKOutlineNode *node = selectedNode();
    if (!node)
        return;
    // The document being edited is kept before another collection is shown.
    if (const auto active = RKEngine::sharedEngine()->getActiveDocument(); active && mOrganizer)
        mOrganizer->saveDocumentInSecondaryThread(active);
    // Observers receive the collection's info map as the payload, with this controller as the
    // sender.
    center().post(RKLibrarySelectionDidChangeNotification, this, node->collectionInfo());
    if (mLibraryView)
        mLibraryView->scrollTo(mModel->indexForNode(node));
    validateAll();
}

int RKLibraryViewController::activeCollectionMediaType() const
{
    const RKOutlineNode *node = selectedNode();
    // With nothing selected the answer is 2, any media.
    return node ? node->collectionCategory() : 2;
}

void RKLibraryViewController::saveDataToUserDefaults()
{
    // Without a selection the key stored earlier is kept.
    if (const RKOutlineNode *node = selectedNode())
        defaults().setObject(node->collectionKey(), kSelectedCollectionKeyDefault);
}

// Trash and hidden smart collections

void RKLibraryViewController::updateTrashIcon()
{
    // The first call yields the library section that holds the trash, the second finds the trash
    // node in it.
    RKOutlineNode *library = sectionForType(RKOutlineNode::kTrash, false);
    RKOutlineNode *trash = library ? library->getNodeOfType(RKOutlineNode::kTrash) : nullptr;
    if (!trash || !mOrganizer)
        return;
    mTrashImage =
        mOrganizer->areDocumentsInTrash() ? QStringLiteral("trash_full") : QStringLiteral("trash_empty");
    trash->setCollectionImage(image(mTrashImage));
    mModel->nodeChanged(trash);
    // Whether the trash holds documents also decides if the emptying and restoring commands are
    // enabled.
    validateAll();
}

void RKLibraryViewController::newdocumentIsAdded(const QVariantMap &info)
{
    // A missing state becomes -1 and does nothing. State 0 looks for smart collections that have
    // gained documents. States 2 and 1 refresh the icon unless it is already the full or the empty
    // one, so a second deletion in a row, with "trash_full" showing, costs no redraw.
    const int state = info.value(kDocumentUpdateState, -1).toInt();
    if (state == 0)
        showNonEmptySmartCollections();
    else if ((state == 2 && mTrashImage != QStringLiteral("trash_full")) ||
             (state == 1 && mTrashImage != QStringLiteral("trash_empty")))
        updateTrashIcon();
}

void RKLibraryViewController::showNonEmptySmartCollections()
{
    if (!mOrganizer || mOrganizer->isSessionClosed() || mEmptyCollectionList.isEmpty())
        return;
    QVariantList shown;
    // The index moves on only when nothing was removed, because a removal shifts the next entry
    // into the same place. With the counts 0, 5, 0 the second entry is taken out at index 1, and
    // the third is then checked at index 1 too.
    for (qsizetype index = 0; index < mEmptyCollectionList.size();) {
        QVariantMap info = mEmptyCollectionList.at(index).toMap();
        const qsizetype count =
            mOrganizer->numberOfDocumentsFromCollectionForKey(info.value(kCollectionKey).toString());
        if (count > 0) {
            // The count from the load was zero or less; the node is created with the current one.
            info.insert(kDocumentCount, qlonglong(count));
            shown.append(info);
            mEmptyCollectionList.removeAt(index);
        } else {
            ++index;
        }
    }
    // Nodes are added once the walk over the waiting list is over. Each key is recorded, so the
    // collection also appears at the next launch.
    for (const QVariant &entry : std::as_const(shown)) {
        createNodeWithInfo(entry.toMap());
        didUpdateCollectionList(entry.toMap().value(kCollectionKey).toString(), true);
    }
}

void RKLibraryViewController::didUpdateCollectionList(const QString &key, bool show)
{
    if (key.isEmpty())
        return;
    QStringList shown = defaults().objectForKey(kDisplayedSmartCollectionsKey).toStringList();
    // Adding counts as a change only if the key is absent, removing only if it was there; an
    // unchanged list is not written. Plain collections are never recorded, so removing one ends
    // here.
    const bool changed = show ? !shown.contains(key) : shown.removeOne(key);
    if (show && changed)
        shown.append(key);
    if (!changed)
        return;
    defaults().setObject(shown, kDisplayedSmartCollectionsKey);
    defaults().synchronize();
}

bool RKLibraryViewController::wasCollectionShownInPreviousLaunch(const QString &key) const
{
    return defaults().objectForKey(kDisplayedSmartCollectionsKey).toStringList().contains(key);
}

// Commands

void RKLibraryViewController::putupError(int code, int type)
{
    RKOrganizeErrorHandler::sharedOrganizerErrorHandler()->putupErrorSheetWithErrorCode(code, mMainWindow,
                                                                                        type, {});
}

void RKLibraryViewController::confirm(const QString &title, const QString &message, const QString &okButton,
                                      std::function<void(bool suppress)> onAccept)
{
    RKQuestion question;
    question.objectName = QStringLiteral("libraryConfirmation");
    question.windowTitle = title;
    question.title = title;
    question.message = message;
    question.buttons = {{okButton, RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("Cancel")), RKQuestion::Role::Reject}};
    question.suppression = platform::localized(QStringLiteral("Do_Not_Show_Again"));
    question.window = mMainWindow;
    // The answer arrives through the callback, when the selection may already be another one; what
    // onAccept relies on has to be checked again there.
    mConfirmation = RKErrorPresenter::sharedPresenter()->ask(question, [onAccept](const RKAnswer &answer) {
        // Button 0 is the accepting one, first in the list above. Any other answer drops the "do
        // not show again" choice along with the action.
        if (answer.button == 0)
            onAccept(answer.suppressed);
    });
}

void RKLibraryViewController::createCollection(int tag)
{
    // Any tag other than the plain one leads to a smart collection.
    if (tag != kPlainCollectionTag)
        return createSmartCollection();
    if (!mOrganizer)
        return;
    QVariantMap info{{kCollectionType, RKCollection::kPlain}};
    const int code = mOrganizer->createCollectionWithInfo(info);
    if (!isSuccess(code)) {
        putupError(code, kCreateError);
        return;
    }
    if (RKOutlineNode *node = createNodeWithInfo(info)) {
        // The new node is selected first because renameCollection works on the selected one; its
        // name is then open for typing at once.
        selectItem(node);
        renameCollection();
    }
}

// Only opens the editor in the tree. The typed name comes back through the model's renameRequested
// signal to renameCollectionWithGivenName.
void RKLibraryViewController::renameCollection()
{
    const RKOutlineNode *node = selectedNode();
    if (!node || !node->canDeleteNode() || !mLibraryView)
        return;
    mLibraryView->edit(mModel->indexForNode(node));
}

void RKLibraryViewController::renameCollectionWithGivenName(RKOutlineNode *node, const QString &name)
{
    if (!node || !mOrganizer || name == node->collectionName())
        return;
    // The node takes the new name before the call, as the organizer is handed the node's own info;
    // the old name is kept to put back on failure.
    const QString old = node->collectionName();
    node->setCollectionName(name);
    const int code = mOrganizer->renameCollectionWithInfo(node->collectionInfo());
    if (!isSuccess(code)) {
        putupError(code, kRenameError);
        node->setCollectionName(old);
    }
    // Reported on success and failure alike, so the row shows whichever name the node ended up
    // with.
    mModel->nodeChanged(node);
}

void RKLibraryViewController::deleteCollection()
{
    RKOutlineNode *node = selectedNode();
    if (!node || !node->canDeleteNode() || !mOrganizer)
        return;
    // Despite the key's name, a stored 1 turns the question off; 0 or no value asks. An empty
    // collection is removed without asking in either case.
    const QVariant suppressed = defaults().objectForKey(kDeleteCollectionShowMessage);
    if (mOrganizer->numberOfDocumentsFromCollectionForKey(node->collectionKey()) == 0 ||
        (suppressed.isValid() && suppressed.toInt() == 1)) {
        removeSelectedCollection();
        return;
    }
    const QString kind = platform::localized(node->collectionType() == RKOutlineNode::kSmart
                                                 ? QStringLiteral("Smart_Collection")
                                                 : QStringLiteral("New_Collection"));
    // The name is put into finished text, never read as a format.
    QString question = platform::localized(QStringLiteral("'%@'?"));
    question.replace(QStringLiteral("%@"), node->collectionName());
    const QString message =
        platform::localized(QStringLiteral("Remove_Collection_Message")) + kind.toLower() + question;
    const QString title = platform::localized(QStringLiteral("Delete")) + u' ' + kind;
    // The callback keeps the key and not the node, which may be gone when the answer comes. If
    // another collection is selected by then, nothing is removed.
    const QString key = node->collectionKey();
    confirm(title, message, platform::localized(QStringLiteral("Delete")), [this, key](bool suppress) {
        if (const RKOutlineNode *still = selectedNode(); still && still->collectionKey() == key)
            removeSelectedCollection();
        defaults().setObject(suppress ? 1 : 0, kDeleteCollectionShowMessage);
    });
}

void RKLibraryViewController::removeSelectedCollection()
{
    RKOutlineNode *node = selectedNode();
    if (!node || !mOrganizer)
        return;
    const QString key = node->collectionKey();
    // The organizer goes first: if it refuses, the tree stays as it is.
    const int code = mOrganizer->deleteCollectionForKey(key);
    if (!isSuccess(code)) {
        putupError(code, kDeleteError);
        return;
    }
    // Row and section are read now, because the node cannot be asked after its removal.
    const int row = mLibraryView->rowOfIndex(mModel->indexForNode(node));
    RKOutlineNode *section = node->parentNode();
    // Removing the selected row disturbs the selection; the handler is muted until the tree has
    // settled.
    mSelecting = true;
    mModel->removeNode(node);
    // A section that has lost its last collection goes too; sectionForType creates it again when
    // needed.
    if (section && section->numberOfChildren() == 0)
        mModel->removeNode(section);
    mSelecting = false;
    // The row above is preferred, unless it is a heading; then the row that moved up into the gap
    // is taken. With a heading at row 4, A at 5 and B at 6, deleting A selects row 5, now B, and
    // deleting B selects row 5, which is A. If neither fits, row 1 is selected.
    const QModelIndex before = mLibraryView->indexForRow(row - 1);
    const bool beforeIsSection = before.isValid() && !mModel->nodeForIndex(before)->isLeafNode();
    if (beforeIsSection && mLibraryView->indexForRow(row).isValid())
        selectRow(row);
    else if (before.isValid() && !beforeIsSection)
        selectRow(row - 1);
    else
        selectRow(1);
    // Forgets the key, so the list of shown smart collections does not keep deleted ones.
    didUpdateCollectionList(key, false);
}

void RKLibraryViewController::destroyForGood(const QString &titleKey, const QString &messageKey,
                                             std::function<int()> destroy)
{
    // One sequence for both ways in, with and without a question. On success the current
    // collection is announced again, because the documents it shows may have been destroyed.
    const auto run = [this, destroy] {
        const int code = destroy();
        if (!isSuccess(code)) {
            putupError(code, kTrashError);
            return;
        }
        updateTrashIcon();
        selectionDidChange();
    };
    // Emptying the trash and deleting from it share the one "do not ask again".
    const QVariant suppressed = defaults().objectForKey(kEmptyTrashShowMessage);
    if (suppressed.isValid() && suppressed.toInt() != 0) {
        run();
        return;
    }
    confirm(platform::localized(titleKey), platform::localized(messageKey),
            platform::localized(QStringLiteral("OK")), [run](bool suppress) {
                run();
                defaults().setObject(suppress ? 1 : 0, kEmptyTrashShowMessage);
            });
}

void RKLibraryViewController::emptyTrash()
{
    // An empty trash ends here, before any question is asked.
    if (!mOrganizer ||
        mOrganizer->numberOfDocumentsFromCollectionForKey(mOrganizer->trashCollectionKey()) <= 0)
        return;
    destroyForGood(QStringLiteral("Trash_Alert_Title"), QStringLiteral("Trash_Alert_Msg"),
                   [this] { return mOrganizer->emptyTrash(); });
}

// Empty unless the browser shows the trash. Each selected row is also checked for being in the
// trash, and rows without a document are skipped, so no live document gets into the result.
QList<std::shared_ptr<RKDocument>> RKLibraryViewController::selectedTrashedDocuments() const
{
    QList<std::shared_ptr<RKDocument>> documents;
    if (!mBrowser || !isTrashShownInBrowser())
        return documents;
    for (const int row : mBrowser->selectionIndexes())
        if (auto document = mBrowser->model()->documentAt(row); document && document->isDocumentInTrash())
            documents.append(document);
    return documents;
}

void RKLibraryViewController::deleteSelectedDocumentFromTrash()
{
    // Checked before the question so that the user is not asked about nothing.
    if (!mOrganizer || selectedTrashedDocuments().isEmpty())
        return;
    destroyForGood(QStringLiteral("Delete selected document from trash title"),
                   QStringLiteral("Delete selected document from trash message"), [this] {
                       // Taken again when the question ends: the selection may have moved meanwhile.
                       const auto documents = selectedTrashedDocuments();
                       // If no trashed document is selected any more, the organizer is not called
                       // and 101 is returned in its place.
                       return documents.isEmpty() ? 101 : mOrganizer->deleteSelectedDocuments(documents);
                   });
}

// Restores everything in the trash, whatever is selected. The icon is refreshed before the
// selection is announced again.
void RKLibraryViewController::restoreToOriginal()
{
    if (!mOrganizer)
        return;
    const int code = mOrganizer->restoreToOriginal();
    if (!isSuccess(code)) {
        putupError(code, kRestoreError);
        return;
    }
    updateTrashIcon();
    selectionDidChange();
}

void RKLibraryViewController::restoreToOriginalSelectedDocuments()
{
    if (!mOrganizer)
        return;
    // The organizer takes keys, not documents. The keys come from the filtered selection, so
    // outside the trash the list is empty and nothing happens.
    QStringList keys;
    for (const auto &document : selectedTrashedDocuments())
        keys.append(document->documentKey());
    if (keys.isEmpty())
        return;
    const int code = mOrganizer->restoreSToOriginalelectedDocumentsWithKeys(keys);
    if (!isSuccess(code)) {
        putupError(code, kRestoreError);
        return;
    }
    // The icon is checked again because restoring the last documents may have emptied the trash,
    // and the browser's collection is announced anew so that it can drop the restored ones.
    updateTrashIcon();
    selectionDidChange();
}
