/*
 * Serves the browser's views a flat list of document keys copied from one collection, and builds
 * the documents behind the rows on demand. A reload replaces that copy at once, while a
 * synchronize compares it with the collection and announces the difference as row insertions,
 * removals or a reset. The copy is replaced through setKeys between a begin and an end signal,
 * which also drops the key-to-row hash. Documents come from the organizer first, then from a
 * bounded cache of copies built for showing, whose age is judged by the database's change counter.
 * Drags start from the same keys, with the costly formats put off until a receiver asks.
 */
#include "Library/Views/RKBrowserModel.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKSourceListModel.h"

#include <QMimeData>

#include <QSet>

RKBrowserModel::RKBrowserModel(RKOrganizerHandler *organizer, QObject *parent)
    : QAbstractListModel(parent), mOrganizer(organizer), mShown(kShownDocuments)
{
}

void RKBrowserModel::setCollectionKey(const QString &key)
{
    // The key has to be set before the reload, which looks the collection up by it.
    mCollectionKey = key;
    reloadData();
}

// Empty without an organizer or when the key names no collection, so the model then shows no rows.
QStringList RKBrowserModel::collectionKeys() const
{
    const auto collection = mOrganizer ? mOrganizer->collectionForKey(mCollectionKey) : nullptr;
    if (!collection)
        return {};
    collection->numberOfDocuments();
    return collection->documentKeys();
}

void RKBrowserModel::setKeys(QStringList keys)
{
    // Callers put this between their begin and end signals, because rowCount changes here at once.
    // The hash is only dropped, so several runs of insertions cost no rebuild unless somebody asks
    // for a row in between.
    mKeys = std::move(keys);
    mRows.clear();
    mRowsMade = false;
}

const QHash<QString, int> &RKBrowserModel::rows() const
{
    // A flag is used rather than an emptiness test, so that an empty collection also counts as
    // done. If a key occurred twice, its last row would win.
    if (!mRowsMade) {
        mRows.reserve(mKeys.size());
        for (int row = 0; row < int(mKeys.size()); ++row)
            mRows.insert(mKeys[row], row);
        mRowsMade = true;
    }
    return mRows;
}

void RKBrowserModel::noteShownChange() const
{
    // The counter is taken only while the cache is empty, so it belongs to the oldest copy kept.
    // Copies added after a later write do not move it, and the next reload still sees a difference
    // and drops them all.
    if (mShown.isEmpty())
        mShownChange = RKDatabaseInterface::sharedDatabaseInterface()->persistentId();
}

void RKBrowserModel::reloadData()
{
    QStringList keys = collectionKeys();
    beginResetModel();
    // A reload follows renames and edits, which the change counter shows: then what was built only to be
    // shown is read again.
    if (RKDatabaseInterface::sharedDatabaseInterface()->persistentId() != mShownChange)
        mShown.clear();
    setKeys(std::move(keys));
    endResetModel();
}

void RKBrowserModel::synchronize()
{
    // Compares fresh keys with the shown ones. Both follow methods finish all their checks before
    // they send a signal, so when they return false the views have heard nothing and the reset can
    // still be made.
    const QStringList keys = collectionKeys();
    if (keys == mKeys)
        return;
    if (followInsertions(keys) || followRemovals(keys))
        return;
    beginResetModel();
    setKeys(keys);
    endResetModel();
}

// The new keys are the old ones with some put in between: insert those rows, in runs.
bool RKBrowserModel::followInsertions(const QStringList &keys)
{
    if (keys.size() <= mKeys.size())
        return false;
    // Walks both lists together. With A, C shown and A, B, C, D wanted, A and C advance the old
    // position and rows 1 and 3 are collected. A key that is already shown but turns up out of
    // place means a move, which insertions cannot express.
    QList<int> inserted;
    int old = 0;
    for (int row = 0; row < int(keys.size()); ++row) {
        if (old < int(mKeys.size()) && keys[row] == mKeys[old])
            ++old;
        else if (rows().contains(keys[row]))
            return false;
        else
            inserted.append(row);
    }
    // Shown keys left unmatched mean that some also went away, as when A, B becomes A, C, D.
    if (old != int(mKeys.size()))
        return false;
    QStringList current = mKeys;
    // Runs go in from the top, so each collected row number is already the final position:
    // everything above it is in place by then.
    for (int start = 0; start < int(inserted.size());) {
        int end = start;
        while (end + 1 < int(inserted.size()) && inserted[end + 1] == inserted[end] + 1)
            ++end;
        beginInsertRows({}, inserted[start], inserted[end]);
        for (int index = start; index <= end; ++index)
            current.insert(inserted[index], keys[inserted[index]]);
        // The keys must match the announced run before it ends, because views may read the count
        // and rows as soon as endInsertRows signals. Setting the final keys at the first run would
        // give them rows not yet announced.
        setKeys(current);
        endInsertRows();
        start = end + 1;
    }
    return true;
}

// The new keys are the old ones with some taken out: remove those rows, in runs from the end.
bool RKBrowserModel::followRemovals(const QStringList &keys)
{
    if (keys.size() >= mKeys.size())
        return false;
    // With A, B, C, D, E shown and A, D wanted, rows 1, 2 and 4 are collected. A wanted key that
    // is new or out of order never finds its match, so the kept count stays short and the answer
    // is false.
    QList<int> removed;
    int kept = 0;
    for (int row = 0; row < int(mKeys.size()); ++row) {
        if (kept < int(keys.size()) && mKeys[row] == keys[kept])
            ++kept;
        else
            removed.append(row);
    }
    if (kept != int(keys.size()))
        return false;
    QStringList current = mKeys;
    // Starting at the end keeps the smaller row numbers valid. In the example row 4 goes first,
    // then rows 1 to 2 as one run.
    for (int end = int(removed.size()) - 1; end >= 0;) {
        int start = end;
        while (start > 0 && removed[start - 1] == removed[start] - 1)
            --start;
        beginRemoveRows({}, removed[start], removed[end]);
        current.remove(removed[start], removed[end] - removed[start] + 1);
        setKeys(current);
        endRemoveRows();
        end = start - 1;
    }
    return true;
}

int RKBrowserModel::rowCount(const QModelIndex &parent) const
{
    // A row has no children, so a valid parent gives zero as Qt expects of a list.
    return parent.isValid() ? 0 : int(mKeys.size());
}

QString RKBrowserModel::keyAt(int row) const
{
    // A row out of range gives an empty text, which the document getters take as no document.
    return row >= 0 && row < int(mKeys.size()) ? mKeys[row] : QString();
}

int RKBrowserModel::rowOfKey(const QString &key) const
{
    return rows().value(key, -1);
}

std::shared_ptr<RKDocument> RKBrowserModel::documentAt(int row) const
{
    const QString key = keyAt(row);
    if (key.isEmpty() || !mOrganizer)
        return nullptr;
    // The organizer's own document goes first, since it may carry edits that a copy in the cache
    // lacks.
    if (auto kept = mOrganizer->keptDocumentForKey(key))
        return kept;
    if (const auto *shown = mShown.object(key))
        return *shown;
    const auto documents = mOrganizer->documentsForKeys({key}, false);
    if (documents.isEmpty())
        return nullptr;
    // Must come before the insert, as the counter is recorded only while the cache is empty.
    noteShownChange();
    // The cache owns this pointer object and deletes it on eviction. The document itself lives on
    // as long as a caller shares it.
    mShown.insert(key, new std::shared_ptr<RKDocument>(documents.first()));
    return documents.first();
}

std::shared_ptr<RKDocument> RKBrowserModel::keptDocumentAt(int row) const
{
    const QString key = keyAt(row);
    if (key.isEmpty() || !mOrganizer)
        return nullptr;
    const auto documents = mOrganizer->documentsForKeys({key});
    if (documents.isEmpty())
        return nullptr;
    // The shown copy would go stale beside the kept document.
    mShown.remove(key);
    return documents.first();
}

void RKBrowserModel::prefetchRows(int first, int last) const
{
    if (!mOrganizer || mKeys.isEmpty())
        return;
    // The range may reach past either end and is cut to the rows there are. One larger than
    // kShownDocuments would push its own earlier documents out of the cache.
    first = std::max(first, 0);
    last = std::min(last, int(mKeys.size()) - 1);
    QStringList missing;
    for (int row = first; row <= last; ++row)
        if (!mShown.contains(mKeys[row]) && !mOrganizer->keptDocumentForKey(mKeys[row]))
            missing.append(mKeys[row]);
    if (missing.isEmpty())
        return;
    noteShownChange();
    for (const auto &document : mOrganizer->documentsForKeys(missing, false))
        mShown.insert(document->documentKey(), new std::shared_ptr<RKDocument>(document));
}

QVariant RKBrowserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(mKeys.size()))
        return {};
    // Answered from the keys alone, without building a document.
    if (role == KeyRole)
        return mKeys[index.row()];
    // Views ask for many more roles while painting. Those are turned away here, before documentAt
    // might have to read from the library.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != MediaTypeRole && role != VersionRole &&
        role != Qt::ToolTipRole)
        return {};
    const auto document = documentAt(index.row());
    if (!document)
        return {};
    switch (role) {
    case MediaTypeRole:
        return document->documentMediaType();
    case VersionRole:
        return QVariant::fromValue(document->imageVersion());
    case Qt::ToolTipRole:
        return document->imageSubtitle();
    default:
        return document->imageTitle();
    }
}

Qt::ItemFlags RKBrowserModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the space outside the rows: a drop is taken there, not on a
    // single document.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (mEditable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void RKBrowserModel::documentChanged(const QString &key)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

namespace {

// A drag's data with what is made only when a receiver asks for it: the TIFF of its first picture, and
// the files promised to a file manager.
class RKDraggedDocumentsData : public QMimeData {
public:
    RKDraggedDocumentsData(std::function<QByteArray()> tiff, std::unique_ptr<platform::DirectSave> promise)
        : mTiff(std::move(tiff)), mPromise(std::move(promise))
    {
    }

    QStringList formats() const override
    {
        // The types made on demand hold no stored data, so the base class does not know them. They
        // must be named both here and in hasFormat for a receiver to ask for them.
        QStringList types = QMimeData::formats();
        if (mTiff)
            types << RKBrowserModel::kTiffType;
        if (mPromise)
            types << platform::DirectSave::kType;
        return types;
    }
    bool hasFormat(const QString &type) const override
    {
        return (mTiff && type == RKBrowserModel::kTiffType) ||
               (mPromise && type == platform::DirectSave::kType) || QMimeData::hasFormat(type);
    }

protected:
    QVariant retrieveData(const QString &type, QMetaType metaType) const override
    {
        if (mPromise && type == platform::DirectSave::kType)
            return mPromise->answer();
        if (!mTiff || type != RKBrowserModel::kTiffType)
            return QMimeData::retrieveData(type, metaType);
        // Made once per drag. The separate flag also keeps an empty result, so an exporter that
        // gave nothing is not run again.
        if (!mMade) {
            mData = mTiff();
            mMade = true;
        }
        return mData;
    }

private:
    std::function<QByteArray()> mTiff;
    std::unique_ptr<platform::DirectSave> mPromise;
    mutable QByteArray mData;
    mutable bool mMade = false;
};

} // namespace

QStringList RKBrowserModel::mimeTypes() const
{
    return {RKSourceListModel::kDocumentsType, QStringLiteral("text/uri-list")};
}

QMimeData *RKBrowserModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid())
            rows.append(index.row());
    // Indexes come in the view's order and may repeat a row: 4, 2, 2 becomes 2, 4. The first entry
    // then decides the picture and the promised name.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList keys;
    for (const int row : std::as_const(rows))
        keys.append(keyAt(row));
    const auto first = rows.isEmpty() ? nullptr : documentAt(rows.first());
    std::function<QByteArray()> tiff;
    // The exporter and the row are captured by value, because the function runs later, after this
    // method has returned.
    if (mTiffExporter && first && first->documentMediaType() == kDocumentMediaTypeImage)
        tiff = [exporter = mTiffExporter, row = rows.first()] { return exporter(row); };
    std::unique_ptr<platform::DirectSave> promise;
    // A promise needs a document, a name that is not empty and a writer. Without one of them the
    // type is not offered at all.
    if (const QString name = first && mFilePromise.fileName ? mFilePromise.fileName(rows.first()) : QString();
        !name.isEmpty() && mFilePromise.write)
        promise = std::make_unique<platform::DirectSave>(
            name, [write = mFilePromise.write, rows](const QString &folder, const QString &fileName) {
                return write(rows, folder, fileName);
            });
    QMimeData *data = new RKDraggedDocumentsData(std::move(tiff), std::move(promise));
    data->setData(RKSourceListModel::kDocumentsType,
                  RKSourceListModel::encodeDocuments(mCollectionKey, keys));
    if (mDragExporter)
        data->setUrls(mDragExporter(rows));
    return data;
}
