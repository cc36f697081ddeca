#include "Library/RKDocumentDuplicator.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Document/RKPackageFiles.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKDocumentNaming.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKOrganizerRoles.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

using organizer::center;

namespace {

const QString kIndices = QStringLiteral("Indices");
const QString kDocumentKeyArray = QStringLiteral("DocumentKeyArray");
const QString kCollectionKeyKey = QStringLiteral("CollectionKey");

} // namespace

void RKDocumentDuplicator::createDuplicateDocumentFromIndexes(const QList<qsizetype> &indices,
                                                              const QString &collectionKey)
{
    QVariantList list;
    for (const qsizetype index : indices)
        list.append(qlonglong(index));
    const QVariantMap request{{kIndices, list}, {kCollectionKeyKey, collectionKey}};
    mOrganizer.runWorker([this, request] { duplicateInSecondaryThread(request); });
}

void RKDocumentDuplicator::duplicateInSecondaryThread(const QVariantMap &request)
{
    const QString collectionKey = request.value(kCollectionKeyKey).toString();
    QList<qsizetype> indices;
    for (const QVariant &index : request.value(kIndices).toList())
        indices.append(index.toLongLong());
    std::sort(indices.begin(), indices.end());
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    QList<std::shared_ptr<RKDocument>> sources;
    for (const qsizetype index : std::as_const(indices)) {
        const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
        auto document = key.isEmpty() ? nullptr : mOrganizer.cachedDocument(key);
        if (!document)
            document = mOrganizer.documentAtIndex(index, collectionKey);
        if (document)
            sources.append(document);
    }
    QVariantList keys;
    for (const auto &source : std::as_const(sources)) {
        const QString key = createDuplicateDocument(source);
        if (!key.isEmpty())
            keys.append(key);
    }
    const QVariantMap result{{kDocumentKeyArray, keys}, {kCollectionKeyKey, collectionKey}};
    platform::onMainThread([this, result] { postDocumentsDuplicatedNotification(result); });
}

QString RKDocumentDuplicator::createDuplicateDocument(const std::shared_ptr<RKDocument> &source)
{
    source->saveDocument();
    const QString sourcePath = source->documentPath();
    if (!QFileInfo(sourcePath).isDir()) {
        platform::onMainThread([this] { sendDuplicateProgress(nullptr); });
        return {};
    }
    const QString name = mOrganizer.generateUniqueNameForDuplicateDocument(source->documentName());
    const QString folder = QFileInfo(sourcePath).absolutePath();
    QVariantMap record;
    mOrganizer.buildInformationFromDocument(*source, record);
    record.insert(kDocumentCreationDate, QDateTime::currentDateTime());
    record.remove(kDocumentKey);
    record.remove(kDocumentPublishType);
    record.insert(kDocumentName, name);
    std::shared_ptr<RKDocument> copy = mOrganizer.makeDocument(record.value(kDocumentMediaType).toInt());
    mOrganizer.buildDocument(copy, RKDocumentRecord::fromMap(record));
    copy->setDocumentPath(RKDocumentNaming::packagePathIn(folder, name));
    // The package comes first, complete or not at all: a crash then leaves at most a package without a
    // row, which a rebuild finds again, never a row without its package.
    if (!RKPackageFiles::replaceItemWithCopy(sourcePath, copy->documentPath())) {
        qCWarning(lcOrganizer) << "the package of" << source->documentName() << "could not be copied";
        mOrganizer.removeDocumentName(name);
        platform::onMainThread([this] { sendDuplicateProgress(nullptr); });
        return {};
    }
    platform::onMainThread([this, copy] { mOrganizer.addDocumentWithoutUIUpdate(copy); }, true);
    const int state = mOrganizer.lastAddingState();
    QString key;
    if (state == RKOrganizerHandler::kResultOK || state == RKOrganizerHandler::kResultDone) {
        key = copy->documentKey();
        // The movie inside a movie copy is named after the copy; without that the copy is not whole.
        if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(copy);
            movie && !movie->moveMovieFile(name)) {
            qCWarning(lcOrganizer) << "the movie of the copy" << name << "could not be renamed";
            mOrganizer.database()->deleteDocumentForKey(key);
            mOrganizer.forgetDocuments({key});
            key.clear();
        }
    }
    if (key.isEmpty()) {
        // No row: the copy and its name go again.
        QDir(copy->documentPath()).removeRecursively();
        mOrganizer.removeDocumentName(name);
    }
    const bool made = !key.isEmpty();
    platform::onMainThread([this, copy, made] { sendDuplicateProgress(made ? copy : nullptr); });
    return key;
}

void RKDocumentDuplicator::sendDuplicateProgress(const std::shared_ptr<RKDocument> &copy)
{
    center().post(kProgressNotification, &mOrganizer, {{KProgressType, 2}, {kStatus, copy != nullptr}});
}

void RKDocumentDuplicator::postDocumentsDuplicatedNotification(const QVariantMap &result)
{
    const QString collectionKey = result.value(kCollectionKeyKey).toString();
    QStringList keys;
    for (const QVariant &key : result.value(kDocumentKeyArray).toList())
        keys.append(key.toString());
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    if (collection && !keys.isEmpty()) {
        if (collection->collectionType() == RKCollection::kPlain)
            mOrganizer.database()->addDocumentKeys(keys, collectionKey);
        else if (collection->collectionType() == RKCollection::kSearch)
            mOrganizer.database()->addDocumentKeys(keys, collection->parentCollectionKey());
    }
    QVariantMap info{{kDocumentUpdateState, 1}, {kDatabaseErrorState, mOrganizer.lastAddingState()}};
    if (!keys.isEmpty())
        info.insert(kDocumentKey, keys.last());
    center().post(kHistoryUpdatedNotificationKey, &mOrganizer, info);
}

std::shared_ptr<RKDocument>
RKDocumentDuplicator::createTemporaryDuplicateDocumentFromDocument(const std::shared_ptr<RKDocument> &source)
{
    if (!source)
        return nullptr;
    source->setDocumentSaveState(false);
    source->saveDocument();
    const QString sourcePath = source->documentPath();
    if (!QFileInfo(sourcePath).isDir())
        return nullptr;
    const QString name = mOrganizer.generateUniqueNameForDuplicateDocument(source->documentName());
    QVariantMap record;
    mOrganizer.buildInformationFromDocument(*source, record);
    record.insert(kDocumentCreationDate, QDateTime::currentDateTime());
    record.remove(kDocumentPublishType);
    record.insert(kDocumentName, name);
    record.insert(kDocumentKey, mOrganizer.database()->generateDocumentKey());
    std::shared_ptr<RKDocument> copy = mOrganizer.makeDocument(record.value(kDocumentMediaType).toInt());
    mOrganizer.buildDocument(copy, RKDocumentRecord::fromMap(record));
    copy->setDocumentPath(RKDocumentNaming::packagePathIn(QFileInfo(sourcePath).absolutePath(), name));
    if (!RKPackageFiles::replaceItemWithCopy(sourcePath, copy->documentPath()))
        qCWarning(lcOrganizer) << "the temporary copy of" << source->documentName() << "could not be made";
    copy->setDocumentSaveState(false);
    copy->saveDocument();
    copy->beginLoad();
    return copy;
}
