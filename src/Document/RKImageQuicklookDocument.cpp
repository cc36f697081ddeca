#include "Document/RKImageQuicklookDocument.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKPreservedAnnotation.h"
#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/Layer/RKRelayLayer.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/ImageSource.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcImageDocument, "ravik.document.image")

namespace {

// The folder of a package's pictures; empty for a document that has no package yet, so that nothing of it
// is read or written anywhere else (a bare "/Original" would be the file system's own top).
QString picturesFolder(const QString &packagePath)
{
    return packagePath.isEmpty() ? QString() : packagePath + u'/' + kOriginalImageFolder;
}

const QString kEffectsElement = QStringLiteral("Effect");
} // namespace

RKImageQuicklookDocument::RKImageQuicklookDocument()
    : mAnnotationLayer(std::make_shared<RKRelayLayer>()), mSelectionLayer(std::make_shared<RKRelayLayer>())
{
}

RKImageQuicklookDocument::~RKImageQuicklookDocument()
{
    RKImageQuicklookDocument::unloadDocument();
}

void RKImageQuicklookDocument::initMembers()
{
    RKDocument::initMembers();
    mAnnotations = std::make_shared<RKAnnotationsContainer>();
    mEffects = std::make_shared<RKEffectsContainer>();
    mUndoManager = std::make_shared<RKUndoManager>();
    mEffectsUndoManager = std::make_shared<RKUndoManager>();
    mPreservedElements.clear();
    mOpenElements.clear();
}

void RKImageQuicklookDocument::resetContent()
{
    if (auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject()))
        canvas->unload();
    mAnnotations = std::make_shared<RKAnnotationsContainer>();
    mEffects = std::make_shared<RKEffectsContainer>();
    mPreservedElements.clear();
    mOpenElements.clear();
}

void RKImageQuicklookDocument::unloadDocument()
{
    RKDocument::unloadDocument();
    if (auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject()))
        canvas->unload();
    mAnnotations.reset();
    mEffects.reset();
    mUndoManager.reset();
    mEffectsUndoManager.reset();
    mPreservedElements.clear();
}

std::shared_ptr<RKBaseLayer> RKImageQuicklookDocument::getLayer(const QString &layerKey) const
{
    if (layerKey == kAnnotationLayer)
        return mAnnotationLayer;
    if (layerKey == kSelectionLayer)
        return mSelectionLayer;
    return nullptr;
}

void RKImageQuicklookDocument::setDisplayRelay(std::function<void(const QRectF &rect)> relay)
{
    mAnnotationLayer->setRelay(relay);
    mSelectionLayer->setRelay(std::move(relay));
}

std::shared_ptr<RKDrawableObject> RKImageQuicklookDocument::getCanvasObject() const
{
    if (!mAnnotations || mAnnotations->count() == 0)
        return nullptr;
    return mAnnotations->objectAtIndex(0);
}

QRectF RKImageQuicklookDocument::getCanvasRect() const
{
    if (auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject()))
        return canvas->getCanvasRect();
    return QRectF(0, 0, 0, 0);
}

void RKImageQuicklookDocument::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    // Effects have their own list; none is read or made by this build yet.
    if (object)
        addAnnotation(object);
}

void RKImageQuicklookDocument::removeObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (object)
        removeAnnotation(object);
}

void RKImageQuicklookDocument::addAnnotation(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!mAnnotations)
        return;
    if (mUndoManager) {
        std::weak_ptr<RKDocument> weak = weak_from_this();
        mUndoManager->registerUndo(this, [weak, annotation] {
            if (auto self = std::static_pointer_cast<RKImageQuicklookDocument>(weak.lock()))
                self->removeAnnotation(annotation);
        });
    }
    mAnnotations->addObject(annotation);
    annotation->updateDirtyRect();
}

void RKImageQuicklookDocument::removeAnnotation(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!mAnnotations)
        return;
    if (mUndoManager) {
        std::weak_ptr<RKDocument> weak = weak_from_this();
        mUndoManager->registerUndo(this, [weak, annotation] {
            if (auto self = std::static_pointer_cast<RKImageQuicklookDocument>(weak.lock()))
                self->addAnnotation(annotation);
        });
    }
    mAnnotations->removeObject(annotation);
}

QRectF RKImageQuicklookDocument::changeImageRect(const QRectF &rect, int orientation)
{
    if (orientation > 8) {
        qCWarning(lcImageDocument) << "Invalid image orientation" << orientation;
        return rect;
    }
    if (orientation >= 5)
        return QRectF(rect.x(), rect.y(), rect.height(), rect.width());
    return rect;
}

QVariantMap RKImageQuicklookDocument::imageProperty(const QString &path)
{
    std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(path);
    return source ? source->properties() : QVariantMap();
}

void RKImageQuicklookDocument::setBasicPropertiesToAnnotation(
    const std::shared_ptr<RKDrawableObject> &annotation)
{
    annotation->setCurrentUndoManager(mUndoManager);
    if (auto image = std::dynamic_pointer_cast<RKImageObject>(annotation))
        image->setImagePath(picturesFolder(documentPath()));
}

void RKImageQuicklookDocument::setPropertiesToObject(const std::shared_ptr<RKDrawableObject> &object,
                                                     const QImage &picture)
{
    QRectF rect = picture.isNull() ? QRectF(0, 0, 0, 0) : QRectF(QPointF(0, 0), QSizeF(picture.size()));
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(object);
    if (canvas) {
        rect = changeImageRect(rect, canvas->imageOrientation());
        canvas->setAnnotationProvider(mAnnotations);
    }
    object->setSize(rect.size());
    object->moveToLocation(rect.center());
    object->setLayer(getLayer(kAnnotationLayer), getLayer(kSelectionLayer));
    if (auto image = std::dynamic_pointer_cast<RKImageObject>(object))
        image->setImage(platform::CIImage::imageWithQImage(picture));
    setBasicPropertiesToAnnotation(object);
}

void RKImageQuicklookDocument::initTransformationObjects(const QImage &picture)
{
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    canvas->setRotatebleWithKnobs(0x10000);
    setPropertiesToObject(canvas, picture);
    canvas->changeColor(platform::Color::colorWithDeviceRed(0.67, 0.67, 0.67, 0.0));
    mAnnotations->addObject(canvas);
    auto base = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    setPropertiesToObject(base, picture);
    addObject(base);
}

QString RKImageQuicklookDocument::fallbackPictureName(const QString &storedName) const
{
    const QString originals = QStringLiteral("%1/%2").arg(documentPath(), kOriginalImageFolder);
    const QStringList entries = RKPackageFiles::folderEntries(originals);
    // By name, never by listing order: the pristine backup sorts before many document names.
    for (const QString &name : {storedName, documentName() + QStringLiteral(".png")}) {
        if (!name.isEmpty() && entries.contains(name))
            return name;
    }
    for (const QString &entry : entries) {
        if (entry != kBackupImageName)
            return entry;
    }
    return entries.contains(kBackupImageName) ? kBackupImageName : QString();
}

platform::Error RKImageQuicklookDocument::parseDocumentData(const QByteArray &data)
{
    if (mUndoManager)
        mUndoManager->disableUndoRegistration();
    mStoredBaseName.clear();
    const platform::Error error = RKDocument::parseDocumentData(data);
    if (error && !stopRequested()) {
        if (mAnnotations) {
            for (const auto &object : mAnnotations->objectEnumerator()) {
                auto image = std::dynamic_pointer_cast<RKImageObject>(object);
                if (image && image->imageType().value_or(1) == kBaseImageType) {
                    mStoredBaseName = image->imageName();
                    break;
                }
            }
        }
        // What a torn file gave so far is dropped: nothing half-read stays, and the fallback starts clean.
        resetContent();
    }
    if (mUndoManager)
        mUndoManager->enableUndoRegistration();
    return error;
}

platform::Error RKImageQuicklookDocument::startParsing(const QString &xmlPath)
{
    if (mUndoManager)
        mUndoManager->disableUndoRegistration();
    platform::Error error = RKDocument::startParsing(xmlPath);
    const bool refused = stopRequested();
    if (error && !refused) {
        // The stored picture rebuilds the document whole.
        if (!mAnnotations)
            resetContent();
        const QString package = documentPath();
        const QString name = fallbackPictureName(mStoredBaseName);
        if (QFileInfo(package).isDir() && !name.isEmpty()) {
            const QString file = QStringLiteral("%1/%2/%3").arg(package, kOriginalImageFolder, name);
            std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(file);
            // The pixels as stored: canvas and base image undo the file's orientation themselves.
            const QImage picture =
                source ? source->image(platform::ImageSource::Reading::AsStored) : QImage();
            if (!picture.isNull()) {
                qCInfo(lcImageDocument)
                    << "Opening" << package << "from its stored picture:" << error.localizedDescription();
                setImageDocumentOrientation(imageProperty(file).value(platform::kImagePropertyOrientation));
                initTransformationObjects(picture);
                // The base keeps the file it came from; the pristine backup is never written over.
                auto base = std::dynamic_pointer_cast<RKImageObject>(
                    mAnnotations->count() > 1 ? mAnnotations->objectAtIndex(1) : nullptr);
                if (base && name != kBackupImageName) {
                    base->setImageName(name);
                    setImageName(name);
                }
                performOnMainThread([](RKDocument &document) { document.refreshUI(); });
                error = platform::Error();
            }
        }
    }
    if (mUndoManager)
        mUndoManager->enableUndoRegistration();
    return error;
}

void RKImageQuicklookDocument::didStartElement(platform::XmlParser &parser, const QString &name,
                                               const platform::XmlAttributes &attributes)
{
    if (name == kRavikDocumentName || stopRequested()) {
        mOpenElements.append(name);
        RKDocument::didStartElement(parser, name, attributes);
        return;
    }
    if (!mAnnotations)
        return;
    settleReadAnnotation(parser, -1);
    if (name == kAnnotationElement) {
        const QString className = attributes.value(kClassName);
        std::shared_ptr<RKDrawableObject> object = RKAnnotationRegistry::createObject(
            className, getLayer(kAnnotationLayer), getLayer(kSelectionLayer));
        if (!object) {
            // Kept as read, in its place, until a build that knows the kind opens the document.
            qCInfo(lcImageDocument) << "Keeping an annotation of the class" << className
                                    << "that this program cannot make";
            auto kept = std::make_shared<RKPreservedAnnotation>(className);
            kept->setToolId(attributes.value(kToolIdKey));
            mCapture.begin(parser, this, [this, kept](const QString &markup) {
                if (RKMarkupCapture::isKeepable(markup))
                    kept->setMarkup(markup);
                else if (const qsizetype index = mAnnotations->indexOfObject(kept); index >= 0)
                    mAnnotations->removeObjectAtIndex(index);
            });
            mAnnotations->addObject(kept);
            return;
        }
        mOpenElements.append(name);
        object->setToolId(attributes.value(kToolIdKey));
        object->setCurrentUndoManager(mUndoManager);
        object->setXMLVersionNumber(versionNumber());
        if (auto image = std::dynamic_pointer_cast<RKImageObject>(object))
            image->setImagePath(picturesFolder(documentPath()));
        if (auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(object))
            canvas->setAnnotationProvider(mAnnotations);
        mReadingAnnotation = object;
        mReadingAnnotationClass = className;
        mReadingAnnotationStart = parser.tokenStart();
        object->startParsing(parser, this);
        if (attributes.contains(kImageFileName))
            setImageName(attributes.value(kImageFileName));
        mAnnotations->addObject(object);
        return;
    }
    if (name == kAnnotationContainerElement) {
        mOpenElements.append(name);
        return;
    }
    const QString parent = mOpenElements.isEmpty() ? QString() : mOpenElements.last();
    // An effect's stored values, read straight into its fields: no undo, no redraw, no engine, since
    // documents load on the library's queue.
    if (parent == kEffectsElement && name == kEffectsProperty && mReadingEffect) {
        mReadingEffect->loadProperties(attributes);
        mOpenElements.append(name);
        return;
    }
    if (mReadingEffect && parent != kEffectsElement && mOpenElements.contains(kEffectsProperty)) {
        mReadingEffect->loadElement(name, attributes);
        mOpenElements.append(name);
        return;
    }
    // Stray content inside an annotation belongs to that annotation, which already read what it knows.
    if (parent != kRavikDocumentName && parent != kAnnotationContainerElement) {
        mOpenElements.append(name);
        return;
    }
    // Only the effect classes the program has are made; anything else beside the annotations is kept
    // as read.
    if (name == kEffectsElement && parent == kRavikDocumentName && mEffects) {
        const QString className = attributes.value(kClassName);
        if (const std::shared_ptr<RKEffect> effect = RKEffectRegistry::createEffect(className)) {
            effect->setToolId(attributes.value(kToolIdKey));
            effect->setUndoManager(mEffectsUndoManager);
            mEffects->addObject(effect);
            mReadingEffect = effect;
            mOpenElements.append(name);
            return;
        }
        qCInfo(lcImageDocument) << "Skipping an effect of the class" << className
                                << "that this program cannot make; its markup is kept as read";
    }
    mCapture.begin(parser, this, [this, parent](const QString &markup) {
        if (RKMarkupCapture::isKeepable(markup))
            mPreservedElements.append({parent, markup});
    });
}

void RKImageQuicklookDocument::didEndElement(platform::XmlParser &parser, const QString &name)
{
    if (name == kEffectsElement && !mOpenElements.isEmpty() && mOpenElements.last() == name)
        mReadingEffect.reset();
    // Up to and with the element that ends: an annotation that gave the parser back only when the next
    // element came never saw its own end here, and must not leave what follows looking nested in it.
    if (const qsizetype at = mOpenElements.lastIndexOf(name); at >= 0)
        mOpenElements.resize(at);
    settleReadAnnotation(parser, name == kAnnotationElement ? parser.tokenEnd() : -1);
}

void RKImageQuicklookDocument::settleReadAnnotation(platform::XmlParser &parser, qsizetype end)
{
    if (!mReadingAnnotation || mReadingAnnotation->isReading())
        return;
    if (!mReadingAnnotation->readFailed()) {
        mReadingAnnotation.reset();
        return;
    }
    const bool atAnnotationEnd = end >= 0;
    if (end < 0)
        end = mReadingAnnotation->readEnd();
    // A kind that stopped reading inside its element is kept once its element has ended: the markup up to
    // where it stopped would leave elements open in the saved file.
    const bool whole = end > mReadingAnnotationStart &&
                       RKMarkupCapture::isKeepable(
                           parser.documentText().mid(mReadingAnnotationStart, end - mReadingAnnotationStart));
    if (!whole && !atAnnotationEnd)
        return;
    const std::shared_ptr<RKDrawableObject> object = std::move(mReadingAnnotation);
    mReadingAnnotation.reset();
    const qsizetype index = mAnnotations ? mAnnotations->indexOfObject(object) : -1;
    // Markup that is still no whole element is not kept: the little that could be read is saved instead.
    if (index < 0 || !whole)
        return;
    // A kind this build knows, in a form it cannot read: kept as read, in its place, rather than saved
    // back as the little that could be read of it.
    qCWarning(lcImageDocument) << "Keeping an annotation of the class" << mReadingAnnotationClass
                               << "that could not be read";
    auto kept = std::make_shared<RKPreservedAnnotation>(mReadingAnnotationClass);
    kept->setToolId(object->toolId());
    kept->setMarkup(parser.documentText().mid(mReadingAnnotationStart, end - mReadingAnnotationStart));
    mAnnotations->removeObjectAtIndex(index);
    mAnnotations->insertObject(kept, index);
}

void RKImageQuicklookDocument::refreshUI()
{
    setIsDocLoaded(true);
    setProgress(100);
}

void RKImageQuicklookDocument::drawDocumentInRect(QRectF rect)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::currentContext())
        drawDocumentInRect(rect, *context);
}

void RKImageQuicklookDocument::drawDocumentInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    if (!mAnnotations || mAnnotations->count() == 0)
        return;
    context.saveGraphicsState();
    context.clipToRect(getCanvasRect());
    const RKAnnotationList annotations = mAnnotations->objectEnumerator();
    annotations.first()->drawInRect(rect, context);
    for (qsizetype i = 1; i < annotations.size(); ++i) {
        const QRectF area = annotations[i]->bounds().intersected(rect);
        if (!area.isEmpty())
            annotations[i]->drawInRect(area, context);
    }
    context.restoreGraphicsState();
}

QImage RKImageQuicklookDocument::thumbnailCgImage()
{
    const QRectF canvas = getCanvasRect();
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return {};
    const QSizeF size = scaleSize(canvas.size(), kThumbnailBox);
    std::shared_ptr<RKOffscreenLayer> layer = RKOffscreenLayer::layerWithRect(QRectF(QPointF(0, 0), size));
    if (!layer)
        return {};
    QTransform transform;
    transform.scale(size.width() / canvas.width(), size.height() / canvas.height());
    transform.translate(-canvas.x(), -canvas.y());
    layer->setTransform(transform);
    layer->lockFocus();
    if (platform::GraphicsContext *context = layer->graphicsContext())
        drawThumbnailContent(canvas, *context);
    layer->unlockFocus();
    return layer->cgImage();
}

void RKImageQuicklookDocument::drawThumbnailContent(const QRectF &canvas, platform::GraphicsContext &context)
{
    drawDocumentInRect(canvas, context);
}
