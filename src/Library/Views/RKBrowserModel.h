#pragma once

#include "Platform/WindowServer/DirectSave.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class RKDocument;
class RKOrganizerHandler;

// The documents of the collection the browser shows, for the grid and the cover flow alike. It answers
// from a snapshot of the collection's keys, never from the organizer's live count: the snapshot moves only
// through synchronize or reloadData, which tell the views first, so a view never reads a count that
// changed under it. Rows are documents built only when a view asks for them.
class RKBrowserModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Documents built only to be shown are kept for about this many cells.
    static constexpr int kShownDocuments = 2048;

    enum Role { KeyRole = Qt::UserRole + 1, MediaTypeRole, VersionRole };

    explicit RKBrowserModel(RKOrganizerHandler *organizer, QObject *parent = nullptr);

    QString collectionKey() const { return mCollectionKey; }
    // Shows another collection (a reset).
    void setCollectionKey(const QString &key);
    // Reads the collection's keys again (a reset). The documents built only to be shown are kept while the
    // library wrote nothing since they were read (a search's next letter), else read again.
    void reloadData();
    // Follows the collection's keys with row insertions or removals where the change is only that, and a
    // reset otherwise.
    void synchronize();
    // Whether the titles may be edited: everywhere but in the trash.
    void setEditable(bool editable) { mEditable = editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Dragged documents: the shown collection's key, then the keys in row order; only copies leave.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    // Files for other programs that a drag of the rows carries as well (made when the drag starts).
    using DragExporter = std::function<QList<QUrl>(const QList<int> &rows)>;
    void setDragExporter(DragExporter exporter) { mDragExporter = std::move(exporter); }
    // The TIFF data a drag offers when its first document is a picture, asked for only by a receiver.
    static inline const QString kTiffType = QStringLiteral("image/tiff");
    using TiffExporter = std::function<QByteArray(int row)>;
    void setTiffExporter(TiffExporter exporter) { mTiffExporter = std::move(exporter); }
    // The files a drag promises to a file manager that writes nothing itself but asks for them where the
    // drop landed: the name of the first row's file, and the writer of all the rows' files into the folder
    // the file manager chose (the first under the name it gave).
    struct FilePromise {
        std::function<QString(int row)> fileName;
        std::function<platform::DirectSave::Result(const QList<int> &rows, const QString &folder,
                                                   const QString &fileName)>
            write;
    };
    void setFilePromise(FilePromise promise) { mFilePromise = std::move(promise); }

    QString keyAt(int row) const;
    int rowOfKey(const QString &key) const; // -1 when not shown
    const QStringList &keys() const { return mKeys; }
    // The document as the views show it: the one the organizer keeps (the active one, an edited one), else
    // one built for showing alone, of which a bounded number are kept here.
    std::shared_ptr<RKDocument> documentAt(int row) const;
    // The document the organizer keeps for the row, built when it has none: the one to edit.
    std::shared_ptr<RKDocument> keptDocumentAt(int row) const;
    // Builds the documents of the rows in one read, before a view paints them.
    void prefetchRows(int first, int last) const;
    // The row of the document changed (its thumbnail or name).
    void documentChanged(const QString &key);

private:
    QStringList collectionKeys() const;
    void setKeys(QStringList keys);
    bool followInsertions(const QStringList &keys);
    bool followRemovals(const QStringList &keys);
    // Before documents are read to be shown: the change counter, when none is kept yet.
    void noteShownChange() const;
    // The key -> row hash, made when first asked for after the keys changed.
    const QHash<QString, int> &rows() const;

    RKOrganizerHandler *mOrganizer;
    QString mCollectionKey;
    QStringList mKeys;
    mutable QHash<QString, int> mRows;
    mutable bool mRowsMade = false;
    mutable QCache<QString, std::shared_ptr<RKDocument>> mShown;
    // The library's change counter when the shown documents were first read.
    mutable int32_t mShownChange = -1;
    bool mEditable = true;
    DragExporter mDragExporter;
    TiffExporter mTiffExporter;
    FilePromise mFilePromise;
};
