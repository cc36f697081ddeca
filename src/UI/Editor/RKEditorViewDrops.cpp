// Drops onto the canvas: picture files and document packages from the file manager, and documents
// dragged out of the library. Each adds a picture annotation at the drop point.
#include "UI/Editor/RKEditorView.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/PropertyList.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKTextEditorView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

RKEngine *engine()
{
    return RKEngine::sharedEngine();
}

constexpr int kImageMediaType = 0;

// The "ravik" payload: the collection key, then the document keys; empty when it is not such a list.
QStringList libraryList(const QMimeData *data)
{
    if (!data->hasFormat(kLibraryPasteboardType))
        return {};
    QStringList list;
    for (const QVariant &entry :
         platform::PropertyList::fromData(data->data(kLibraryPasteboardType)).toList())
        list.append(entry.toString());
    return list;
}

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// What a document package shows, with its annotations; null when it cannot be read.
QImage pictureOfPackage(const QString &path)
{
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentPath(path);
    document->loadDocumentProperties(path);
    document->initMembers();
    if (document->startParsing(path + kRavikXmlFile))
        return {};
    return document->getImageWithType(1);
}

} // namespace

QStringList RKEditorView::acceptedDropFiles(const QStringList &paths, bool documentPinned)
{
    // Compared exactly: other capitalisations are refused.
    static const QStringList extensions{"PNG",  "JPG", "jpg", "JPEG", "jpeg", "TIF", "tif",  "TIFF",
                                        "tiff", "png", "GIF", "gif",  "BMP",  "bmp", "ravik"};
    if (paths.isEmpty() || (paths.size() > 1 && !documentPinned))
        return {};
    for (const QString &path : paths) {
        const QFileInfo file(path);
        if (!file.exists() || !extensions.contains(file.suffix()))
            return {};
        if (file.isDir() && file.suffix() != kDocumentExtension)
            return {};
    }
    return paths;
}

bool RKEditorView::validateDragForDocuments(const QStringList &list, int mediaType)
{
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    for (qsizetype i = 1; i < list.size(); ++i) {
        const auto document = organizer->documentForKey(list[i]);
        if (document && document->documentMediaType() == mediaType)
            return true;
    }
    return false;
}

QStringList RKEditorView::filterDocumentFromList(const QStringList &list, int mediaType)
{
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    QStringList kept;
    for (const QString &key : list) {
        const auto document = organizer->documentForKey(key);
        if (document && document->documentMediaType() == mediaType)
            kept.append(key);
    }
    return kept;
}

Qt::DropActions RKEditorView::draggingSourceOperationMaskForLocal(bool local)
{
    return local ? Qt::IgnoreAction : Qt::CopyAction;
}

bool RKEditorView::acceptsDrops()
{
    return engine()->shouldAcceptDrop();
}

QStringList RKEditorView::dropPaths(const QMimeData *data, bool forDrop) const
{
    if (data->hasFormat(kLibraryPasteboardType)) {
        const QStringList list = libraryList(data);
        if (list.size() < 2 || (list.size() > 2 && !engine()->documentPinned()))
            return {};
        const auto active = engine()->getActiveDocument();
        const int mediaType = active ? active->documentMediaType() : kImageMediaType;
        if (!validateDragForDocuments(list, forDrop ? mediaType : kImageMediaType))
            return {};
        if (!forDrop)
            return list.mid(1);
        QStringList paths;
        // The organizer saves documents with unsaved changes before it answers their packages.
        RKOrganizerHandler::sharedOrganizerHandler()->documentPaths(
            paths, filterDocumentFromList(list.mid(1), mediaType));
        return paths;
    }
    return acceptedDropFiles(localFiles(data), engine()->documentPinned());
}

bool RKEditorView::isTextDrag(const QDropEvent &event) const
{
    const QMimeData *data = event.mimeData();
    return mTextEditor->isEditing() && event.source() != this && (event.possibleActions() & Qt::CopyAction) &&
           data->hasText() && !data->hasUrls() && !data->hasFormat(kLibraryPasteboardType);
}

QStringList RKEditorView::libraryDropFiles(const QDropEvent &event) const
{
    const QMimeData *data = event.mimeData();
    if (!mLibraryDrop.accepts || !mLibraryDrop.import || !mEditorController ||
        !mEditorController->isFirstLaunch() || engine()->getActiveDocument() || event.source() == this ||
        !(event.possibleActions() & Qt::CopyAction) || !data->hasUrls())
        return {};
    QStringList files = localFiles(data);
    files.removeIf([this](const QString &path) { return !mLibraryDrop.accepts(path); });
    return files;
}

bool RKEditorView::isOverEditedText(const QDropEvent &event)
{
    return isTextDrag(event) &&
           mTextEditor->containsPoint(convertPointToImageCoordinate(viewPointFromWidget(event.position())));
}

void RKEditorView::dragEnterEvent(QDragEnterEvent *event)
{
    // A plain text while a text is typed goes into it.
    if (isTextDrag(*event)) {
        dragMoveEvent(event);
        return;
    }
    setHighlighted(true);
    if (!libraryDropFiles(*event).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // A drag that starts here, or that offers neither a copy nor a move, is not taken.
    const bool fromHere = event->source() == this;
    const bool copyable = event->possibleActions() & (Qt::CopyAction | Qt::MoveAction);
    const QMimeData *data = event->mimeData();
    const bool typed = data->hasFormat(kLibraryPasteboardType) || data->hasUrls();
    if (!acceptsDrops() || fromHere || !copyable || !typed || dropPaths(data, false).isEmpty()) {
        setHighlighted(false);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RKEditorView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!isTextDrag(*event)) {
        QWidget::dragMoveEvent(event);
        return;
    }
    // Taken over the whole canvas, and only dropped into the text's box: a drag from another X client
    // sends no further places once one place was refused, so a refusal beside the box would keep it from
    // ever reaching the box.
    event->setDropAction(Qt::CopyAction);
    event->accept(QRect(event->position().toPoint(), QSize(1, 1)));
}

void RKEditorView::dragLeaveEvent(QDragLeaveEvent *)
{
    setHighlighted(false);
}

void RKEditorView::dropEvent(QDropEvent *event)
{
    setHighlighted(false);
    // In place of the text's selection, wherever in the box it is dropped; beside the box nothing is taken.
    if (isTextDrag(*event)) {
        if (!isOverEditedText(*event)) {
            event->ignore();
            return;
        }
        mTextEditor->insertText(event->mimeData()->text(), mTextEditor->selectedRange());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const QStringList files = libraryDropFiles(*event); !files.isEmpty()) {
        // The answer is what was done: an import the library did not start is answered as ignored.
        if (mLibraryDrop.import(files)) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
        }
        return;
    }
    const auto document = engine()->activeImageDocument();
    const bool copyable = event->possibleActions() & Qt::CopyAction;
    const QStringList paths = document && acceptsDrops() && copyable && event->source() != this
                                  ? dropPaths(event->mimeData(), true)
                                  : QStringList();
    if (paths.isEmpty()) {
        // Nothing was taken: the source must not think it was.
        event->ignore();
        return;
    }
    const QPointF at = convertPointToImageCoordinate(viewPointFromWidget(event->position()));
    int added = 0;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        const auto image = file.isDir() ? document->createImageObjectWithImage(pictureOfPackage(path),
                                                                               file.completeBaseName(), at)
                                        : document->createImageObjectWithFilePath(path, at);
        if (image)
            ++added;
    }
    if (added == 0) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setFocus(Qt::OtherFocusReason);
    update();
}
