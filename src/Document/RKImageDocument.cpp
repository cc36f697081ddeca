#include "Document/RKImageDocument.h"
#include "Document/RKBoundsIndex.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKEffectsRenderer.h"
#include "Document/RKImageExporter.h"
#include "Document/RKImportRefusal.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKPreservedAnnotation.h"
#include "Document/RKRepaintCache.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKImageFiles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageSource.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcImageDocumentOutput, "ravik.document.output")

namespace {

// The folder of a package's pictures; empty for a document that has no package yet, so that nothing of it
// is read or written anywhere else (a bare "/Original" would be the file system's own top).
QString picturesFolder(const QString &packagePath)
{
    return packagePath.isEmpty() ? QString() : packagePath + u'/' + kOriginalImageFolder;
}

// A flattened base picture is written under its name with this added until the save has succeeded.
const QString kFlatteningSuffix = QStringLiteral(".flattening");

QRectF integral(const QRectF &rect)
{
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

// The owner of the edit observers, apart from the zoom observer that lives as long as the document.
const void *editsOwner(const RKImageDocument *document)
{
    return reinterpret_cast<const char *>(document) + 1;
}
} // namespace

RKImageDocument::RKImageDocument()
{
    setDocumentType(0);
    setDocumentMediaType(kDocumentMediaTypeImage);
    center().addObserver(
        kZoomValuesDidChange, nullptr,
        [this](const platform::Notification &n) {
            setZoomFactor(float(n.userInfo.value(kZoomFactorKey).toDouble()));
        },
        this);
}

RKImageDocument::~RKImageDocument()
{
    center().removeObserver(this);
    stopObservingEdits();
}

bool RKImageDocument::isActive() const
{
    RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared();
    return services && services->isActiveDocument(this);
}

void RKImageDocument::observeEdits()
{
    stopObservingEdits();
    center().addObserver(
        kUndogroupDidClose, mUndoManager.get(), [this](const platform::Notification &) { setDirty(); },
        editsOwner(this));
    center().addObserver(
        kTextFinishedEdit, nullptr, [this](const platform::Notification &) { setDirty(); }, editsOwner(this));
}

void RKImageDocument::stopObservingEdits()
{
    center().removeObserver(editsOwner(this));
}

void RKImageDocument::initMembers()
{
    RKImageQuicklookDocument::initMembers();
    mImageNameGenerator = std::make_unique<RKImageNameGenerator>();
    setExportProgress(0);
    setDocumentSaveState(true);
    setImportFilePath(QString());
    observeEdits();
}

void RKImageDocument::resetContent()
{
    RKImageQuicklookDocument::resetContent();
    mImageNameGenerator = std::make_unique<RKImageNameGenerator>();
}

void RKImageDocument::unloadDocument()
{
    if (isActive())
        return;
    QMutexLocker locker(&documentLock());
    RKImageQuicklookDocument::unloadDocument();
    mImageNameGenerator.reset();
    mFlatImage = QImage();
    setIsDocLoaded(false);
    stopObservingEdits();
    setDirtyFlag(false);
}

void RKImageDocument::refreshUI()
{
    RKImageQuicklookDocument::refreshUI();
    // The first image object after the canvas that was not added from a file is the base image.
    if (mAnnotations) {
        const RKAnnotationList annotations = mAnnotations->objectEnumerator();
        for (qsizetype i = 1; i < annotations.size(); ++i) {
            auto image = std::dynamic_pointer_cast<RKImageObject>(annotations[i]);
            if (image && image->imageType() != kFileImageType) {
                image->setImageType(kBaseImageType);
                break;
            }
        }
    }
    const int progress = exportProgress();
    if (progress == 0 || progress == 100) {
        center().post(kSetActiveDocumentNotification, this);
        center().post(kDocumentIsLoadedNotification, this);
    }
}

void RKImageDocument::setImageDocumentOrientation(const QVariant &orientation)
{
    mImageOrientation = orientation.toInt();
}

bool RKImageDocument::serializeWithObject(RKXmlWriter &writer, const QString &xmlPath)
{
    startRootElement(writer);
    writer.startElement(kAnnotationContainerElement);
    if (!serializeAnnotationContainer(writer))
        return false;
    // What this build could not interpret goes back beside the annotations, as it was read.
    for (const PreservedElement &element : std::as_const(mPreservedElements)) {
        if (element.parentName == kAnnotationContainerElement)
            writer.appendPreservedMarkup(element.markup);
    }
    writer.endElement();
    for (const PreservedElement &element : std::as_const(mPreservedElements)) {
        if (element.parentName != kAnnotationContainerElement)
            writer.appendPreservedMarkup(element.markup);
    }
    writer.endElement();
    return writer.writeToFile(xmlPath);
}

bool RKImageDocument::serializeAnnotationContainer(RKXmlWriter &writer)
{
    if (!mAnnotations)
        return true;
    for (const std::shared_ptr<RKDrawableObject> &object : mAnnotations->objectEnumerator()) {
        if (auto kept = std::dynamic_pointer_cast<RKPreservedAnnotation>(object)) {
            writer.appendPreservedMarkup(kept->markup());
            continue;
        }
        writer.startElement(kAnnotationElement);
        writer.setStringAttribute(kClassName, object->className());
        writer.setStringAttribute(kToolIdKey, object->toolId());
        // The picture file first: a base picture read back upright changes the stored size.
        if (auto image = std::dynamic_pointer_cast<RKImageObject>(object); image && !writePicture(*image))
            return false;
        object->serializeWithObject(writer);
        writer.endElement();
    }
    return true;
}

bool RKImageDocument::writePicture(RKImageObject &image)
{
    const QString file = pictureTarget(image);
    if (image.image().isNull()) {
        // Its picture never loaded (the file is gone): the element stays as it is, so the package still
        // names it, and the rest of the document is saved.
        qCWarning(lcImageDocumentOutput) << "The picture" << file << "of" << documentPath()
                                         << "is missing; its image object is saved without it";
        return true;
    }
    // A base picture is written upright without its orientation tag: what is in memory must then be
    // the written pixels too, or the picture would be drawn unturned after the save.
    const std::optional<QVariantMap> stored = RKImageObject::imageProperty(file);
    const int orientation = stored ? stored->value(platform::kImagePropertyOrientation).toInt() : 1;
    const bool turned = image.imageType() == kBaseImageType && orientation > 1 && orientation <= 8;
    const QRectF placed = turned ? image.transformedImage().extent() : QRectF();
    if (!image.writeImage(file)) {
        qCWarning(lcImageDocumentOutput) << "Cannot write the picture" << file << "of" << documentPath();
        return false;
    }
    if (turned) {
        // The upright pixels cover the place the turned ones were shown in. The picture looks the same,
        // so this is no edit: nothing to undo, and the document stays saved.
        if (mUndoManager)
            mUndoManager->disableUndoRegistration();
        image.readImage(file);
        image.setSize(placed.size());
        image.moveToLocation(placed.center());
        if (mUndoManager)
            mUndoManager->enableUndoRegistration();
    }
    return true;
}

QString RKImageDocument::getOriginalImagePath() const
{
    return QStringLiteral("%1/%2/%3").arg(documentPath(), kOriginalImageFolder, kBackupImageName);
}

void RKImageDocument::backupOriginalImageOnFirstCreation()
{
    const QString package = documentPath();
    // Without a package there is nothing of it to keep (and no folder of its own to keep it in).
    if (package.isEmpty())
        return;
    const QString source = QStringLiteral("%1/%2/").arg(package, kOriginalImageFolder) +
                           QFileInfo(package).completeBaseName() + QStringLiteral(".png");
    const QString target = getOriginalImagePath();
    if (!QFileInfo::exists(source) || QFileInfo::exists(target))
        return;
    // A second name for the same bytes: every write of a package's picture replaces its file whole
    // (written aside, then renamed), so the backup keeps the first bytes without a copy of them.
    if (!platform::linkOrCopyFile(source, target))
        qCWarning(lcImageDocumentOutput) << "Cannot keep the original picture of" << package;
}

void RKImageDocument::readSummary(const QString &packagePath)
{
    RKImageQuicklookDocument::readSummary(packagePath);
    // A package of a newer format is left exactly as it is.
    if (!isPackageRefused())
        backupOriginalImageOnFirstCreation();
}

bool RKImageDocument::writeDataIntoDocument(const QString &packagePath)
{
    // Pictures made before the document had its package (a picture first, its path after) go into the
    // package it is saved as, never into a folder of their own making.
    if (packagePath == documentPath()) {
        const QString folder = picturesFolder(packagePath);
        for (const auto &image : imageObjects())
            if (image->imagePath() != RKImageFiles::filePathInFolder(folder, image->imageName()))
                image->setImagePath(folder);
    }
    bool result = RKImageQuicklookDocument::writeDataIntoDocument(packagePath);
    if (result && !mFlattenedBase.expired()) {
        result = moveFlattenedPictureIntoPlace();
        if (!result)
            setDocumentSaveState(false);
    }
    backupOriginalImageOnFirstCreation();
    if (result)
        deleteReplacedPictures();
    return result;
}

QString RKImageDocument::pictureTarget(const RKImageObject &image) const
{
    const QString file = image.imagePath();
    const std::shared_ptr<RKImageObject> flattened = mFlattenedBase.lock();
    return flattened.get() == &image && !file.isEmpty() ? file + kFlatteningSuffix : file;
}

bool RKImageDocument::moveFlattenedPictureIntoPlace()
{
    const std::shared_ptr<RKImageObject> base = mFlattenedBase.lock();
    const QString file = base ? base->imagePath() : QString();
    if (file.isEmpty()) {
        mFlattenedBase.reset();
        return true;
    }
    // rename() replaces the old picture in one step: the file is always either the old or the new one.
    if (std::rename(QFile::encodeName(file + kFlatteningSuffix).constData(),
                    QFile::encodeName(file).constData()) != 0) {
        qCWarning(lcImageDocumentOutput)
            << "Cannot put the flattened picture in place of" << file << ":" << std::strerror(errno);
        return false;
    }
    mFlattenedBase.reset();
    return true;
}

void RKImageDocument::deleteReplacedPictures()
{
    QStringList kept;
    const QList<std::shared_ptr<RKImageObject>> images = imageObjects();
    // Removed annotations that an undo step still holds keep their files and names.
    QStringList held;
    QList<std::weak_ptr<RKImageObject>> stillHeld;
    for (const auto &weak : std::as_const(mRemovedPictures))
        if (const auto image = weak.lock()) {
            held.append(image->imagePath());
            stillHeld.append(weak);
        }
    mRemovedPictures = stillHeld;
    for (const QString &file : std::as_const(mReplacedPictures)) {
        const bool inUse = std::any_of(images.cbegin(), images.cend(),
                                       [&file](const auto &image) { return image->imagePath() == file; });
        if (inUse)
            continue;
        if (held.contains(file)) {
            kept.append(file);
            continue;
        }
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            kept.append(file);
            continue;
        }
        if (mImageNameGenerator)
            mImageNameGenerator->removeNameFromList(QFileInfo(file).fileName());
    }
    mReplacedPictures = kept;
}

// Making a document from a picture.

void RKImageDocument::initializeDocumentMembersWithImage(const QImage &picture)
{
    initMembers();
    setIsDocLoaded(true);
    setProgress(100);
    setDocumentSaveState(false);
    initTransformationObjects(picture);
    setThumbnail(thumbnailCgImage());
    mOriginalImageSize = QSizeF(0, 0);
}

void RKImageDocument::initTransformationObjects(const QImage &picture)
{
    if (!mAnnotations)
        return;
    if (mUndoManager)
        mUndoManager->disableUndoRegistration();
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    if (mZoomFactor > 0)
        canvas->setZoomFactor(mZoomFactor);
    canvas->setImageOrientation(mImageOrientation);
    canvas->setRotatebleWithKnobs(0x10000);
    setPropertiesToObject(canvas, picture);
    canvas->changeColor(platform::Color::colorWithDeviceRed(0.67, 0.67, 0.67, 0.0));
    mAnnotations->addObject(canvas);

    auto base = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    base->setImageOrientation(mImageOrientation);
    if (mZoomFactor > 0)
        base->setZoomFactor(mZoomFactor);
    base->setImageType(kBaseImageType);
    setPropertiesToObject(base, picture);
    addObject(base);
    if (mUndoManager)
        mUndoManager->enableUndoRegistration();
    mOriginalImageSize = QSizeF(0, 0);
}

void RKImageDocument::setBasicPropertiesToAnnotation(const std::shared_ptr<RKDrawableObject> &annotation)
{
    RKImageQuicklookDocument::setBasicPropertiesToAnnotation(annotation);
    auto image = std::dynamic_pointer_cast<RKImageObject>(annotation);
    if (!image || !mImageNameGenerator)
        return;
    image->setImageName(mImageNameGenerator->generateNameForPrefix(documentName()) + QStringLiteral(".png"));
    mImageNameGenerator->setImageName(image->imageName());
}

void RKImageDocument::setImageName(const QString &name)
{
    if (mImageNameGenerator)
        mImageNameGenerator->setImageName(name);
}

bool RKImageDocument::renameWithName(const QString &name, const QString &packagePath)
{
    if (!RKImageQuicklookDocument::renameWithName(name, packagePath))
        return false;
    setPathToAllImageObject(QStringLiteral("%1/%2").arg(packagePath, kOriginalImageFolder));
    return true;
}

void RKImageDocument::setPathToAllImageObject(const QString &folder)
{
    for (const auto &image : imageObjects())
        image->setImagePath(folder);
}

std::shared_ptr<RKImageObject> RKImageDocument::getbaseImage() const
{
    if (!mAnnotations)
        return nullptr;
    const RKAnnotationList annotations = mAnnotations->objectEnumerator();
    for (qsizetype i = 1; i < annotations.size(); ++i) {
        const std::optional<int32_t> type = annotations[i]->imageType();
        if (type && *type == kBaseImageType)
            return std::dynamic_pointer_cast<RKImageObject>(annotations[i]);
    }
    return nullptr;
}

QList<std::shared_ptr<RKImageObject>> RKImageDocument::imageObjects() const
{
    QList<std::shared_ptr<RKImageObject>> images;
    if (!mAnnotations)
        return images;
    for (const auto &object : mAnnotations->objectEnumerator())
        if (auto image = std::dynamic_pointer_cast<RKImageObject>(object))
            images.append(image);
    return images;
}

void RKImageDocument::resizeBaseImageWithSize(const QSizeF &size)
{
    std::shared_ptr<RKImageObject> base = getbaseImage();
    std::shared_ptr<RKDrawableObject> canvas = getCanvasObject();
    if (!base || !canvas)
        return;
    const QSizeF current = base->boundsWithoutSelection().size();
    if (current.width() <= 0 || current.height() <= 0)
        return;
    const QTransform scale =
        QTransform::fromScale(size.width() / current.width(), size.height() / current.height());
    const QSizeF scaled = scale.mapRect(QRectF(QPointF(0, 0), current)).size();
    base->updateSize(scaled);
    canvas->updateSize(scaled);
}

std::shared_ptr<RKImageObject> RKImageDocument::getImageObjectFromCIImage(const QImage &picture,
                                                                          const QString &prefix)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return nullptr;
    auto image = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    if (mZoomFactor > 0) {
        image->setZoomFactor(mZoomFactor);
        image->setKnobZoomFactor(mZoomFactor);
    }
    image->setSize(QSizeF(picture.size()));
    image->setLayer(getLayer(kAnnotationLayer), getLayer(kSelectionLayer));
    image->setImage(platform::CIImage::imageWithQImage(picture));
    image->setImagePath(picturesFolder(documentPath()));
    if (mImageNameGenerator) {
        image->setImageName(mImageNameGenerator->generateNameForPrefix(prefix) + QStringLiteral(".png"));
        mImageNameGenerator->setImageName(image->imageName());
    }
    image->setCurrentUndoManager(mUndoManager);
    return image;
}

std::shared_ptr<RKImageObject> RKImageDocument::getImageObjectFromPath(const QString &path)
{
    const std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(path);
    if (!source)
        return nullptr;
    return getImageObjectFromCIImage(source->image(), QFileInfo(path).completeBaseName());
}

std::shared_ptr<RKImageObject> RKImageDocument::createImageObjectWithFilePath(const QString &path,
                                                                              QPointF point)
{
    const std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(path);
    if (!source)
        return nullptr;
    return createImageObjectWithImage(source->image(), QFileInfo(path).completeBaseName(), point);
}

std::shared_ptr<RKImageObject> RKImageDocument::createImageObjectWithImage(const QImage &picture,
                                                                           const QString &name, QPointF point)
{
    if (picture.isNull())
        return nullptr;
    if (mUndoManager)
        mUndoManager->disableUndoRegistration();
    std::shared_ptr<RKImageObject> image = getImageObjectFromCIImage(picture, name);
    if (image) {
        if (auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject()))
            canvas->setImageOrientation(mImageOrientation);
        const QSizeF half = getCanvasRect().size() / 2;
        const QSizeF size = image->size();
        if (size.width() > half.width() || size.height() > half.height())
            image->setSize(scaleSize(size, half));
        image->moveToLocation(point);
        image->setLockState(false);
        image->setImageType(kFileImageType);
        image->setImageOrientation(mImageOrientation);
    }
    if (mUndoManager)
        mUndoManager->enableUndoRegistration();
    if (image)
        addObject(image);
    return image;
}

void RKImageDocument::updateOriginalImageSize()
{
    if (!mOriginalImageSize.isNull() || documentPath().isEmpty())
        return;
    const QString originals = QStringLiteral("%1/%2").arg(documentPath(), kOriginalImageFolder);
    QStringList candidates{getOriginalImagePath(),
                           QStringLiteral("%1/%2.png").arg(originals, documentName())};
    if (std::shared_ptr<RKImageObject> base = getbaseImage())
        candidates.append(base->imagePath());
    for (const QString &file : std::as_const(candidates)) {
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            mOriginalImageSize = getDimensionsForImageAtPath(file);
            return;
        }
    }
}

QSizeF RKImageDocument::documentSize() const
{
    if (getCanvasObject())
        return getCanvasRect().size();
    const QString picture =
        QStringLiteral("%1/%2/%3.png").arg(documentPath(), kOriginalImageFolder, documentName());
    if (!isLoaded() && QFileInfo::exists(picture))
        return getDimensionsForImageAtPath(picture);
    return QSizeF(0, 0);
}

bool RKImageDocument::importWithOutPostingNotification(bool moveSource)
{
    // A picture declaring more pixels than can be read is refused before any of it is decoded (a small
    // file can declare a huge picture).
    if (!moveSource) {
        if (const QString refusal = RKImportRefusal::forFile(importFilePath(), kDocumentMediaTypeImage);
            !refusal.isEmpty()) {
            qCWarning(lcImageDocumentOutput) << "Not importing" << importFilePath() << ":" << refusal;
            return false;
        }
    }
    if (!RKImageQuicklookDocument::importWithOutPostingNotification(moveSource))
        return false;
    const QString package = documentPath();
    const QString folder = QStringLiteral("%1/%2/").arg(package, kOriginalImageFolder);
    bool result = QDir().mkpath(folder);
    const QString copy = folder + QFileInfo(package).completeBaseName() + QStringLiteral(".png");
    // The bytes as they are, whatever the source's format; the source always stays.
    result = result && platform::copyFile(importFilePath(), copy);
    if (result)
        result = !createThumbnailFromFileAtPath(copy).isNull();
    if (!result) {
        qCWarning(lcImageDocumentOutput) << "Cannot import" << importFilePath() << "as a picture";
        QFile::remove(copy);
    }
    // Without its summary the package could not be read back: that is a failed import too.
    result = writeInfo(package) && result;
    backupOriginalImageOnFirstCreation();
    // A failed import has nothing a save could skip writing.
    setDocumentSaveState(result);
    return result;
}

namespace {
bool isCanvasObject(const std::shared_ptr<RKDrawableObject> &object)
{
    return RKAnnotationRegistry::capabilitiesOf(*object).isCanvas;
}
bool isBlur(const std::shared_ptr<RKDrawableObject> &object)
{
    return object->filtersImagesBeneath();
}
bool isImageObject(const std::shared_ptr<RKDrawableObject> &object)
{
    return RKAnnotationRegistry::capabilitiesOf(*object).isPicture;
}
RKAnnotationList filtered(const RKAnnotationList &list,
                          const std::function<bool(const std::shared_ptr<RKDrawableObject> &)> &keep)
{
    RKAnnotationList result;
    for (const auto &object : list)
        if (keep(object))
            result.append(object);
    return result;
}
} // namespace

std::shared_ptr<RKUndoManager> RKImageDocument::undoManager() const
{
    return selectedAction() == 2 ? mEffectsUndoManager : mUndoManager;
}

void RKImageDocument::updateAnnotatedStateAfterAdding(const RKDrawableObject &annotation)
{
    // Area selections are lifted pieces of the picture, not annotations.
    if (auto *image = dynamic_cast<const RKImageObject *>(&annotation);
        image && image->isAreaSelectionObject())
        return;
    if (mAnnotations && mAnnotations->count() > 2)
        updateDocumentAnnotationState(true);
}

void RKImageDocument::releasePicture(const std::shared_ptr<RKDrawableObject> &annotation)
{
    auto image = std::dynamic_pointer_cast<RKImageObject>(annotation);
    if (!image)
        return;
    // The stored document still names the picture until the next save succeeds; it goes then. Its name
    // stays taken meanwhile: an undo may bring the annotation back, and a new picture with the same name
    // would overwrite its file.
    const QString file = image->imagePath();
    if (!file.isEmpty() && !mReplacedPictures.contains(file))
        mReplacedPictures.append(file);
    mRemovedPictures.append(image);
}

void RKImageDocument::addAnnotation(const std::shared_ptr<RKDrawableObject> &annotation)
{
    RKImageQuicklookDocument::addAnnotation(annotation);
    if (annotation)
        updateAnnotatedStateAfterAdding(*annotation);
}

void RKImageDocument::removeAnnotation(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!annotation)
        return;
    RKImageQuicklookDocument::removeAnnotation(annotation);
    if (mAnnotations)
        mAnnotations->removeSelection(annotation);
    releasePicture(annotation);
    annotation->updateDirtyRect();
    if (mAnnotations && mAnnotations->count() <= 2)
        updateDocumentAnnotationState(false);
}

void RKImageDocument::addAnnotation(const std::shared_ptr<RKDrawableObject> &annotation, qsizetype index)
{
    if (!mAnnotations || !annotation)
        return;
    index = std::clamp<qsizetype>(index, 0, mAnnotations->count());
    if (mUndoManager) {
        std::weak_ptr<RKDocument> weak = weak_from_this();
        mUndoManager->registerUndo(this, [weak, index] {
            if (auto self = std::static_pointer_cast<RKImageDocument>(weak.lock()))
                self->removeAnnotationAtIndex(index);
        });
    }
    mAnnotations->insertObject(annotation, index);
    annotation->updateDirtyRect();
    // Undoing a removal puts the annotation back, and with it the annotated state.
    updateAnnotatedStateAfterAdding(*annotation);
}

void RKImageDocument::removeAnnotationAtIndex(qsizetype index)
{
    if (!mAnnotations || index < 0 || index >= mAnnotations->count())
        return;
    const std::shared_ptr<RKDrawableObject> annotation = mAnnotations->objectAtIndex(index);
    if (mUndoManager) {
        std::weak_ptr<RKDocument> weak = weak_from_this();
        mUndoManager->registerUndo(this, [weak, annotation, index] {
            if (auto self = std::static_pointer_cast<RKImageDocument>(weak.lock()))
                self->addAnnotation(annotation, index);
        });
    }
    mAnnotations->removeSelection(annotation);
    releasePicture(annotation);
    annotation->updateDirtyRect();
    mAnnotations->removeObjectAtIndex(index);
    if (mAnnotations->count() <= 2)
        updateDocumentAnnotationState(false);
}

void RKImageDocument::removeAnnotationsWhere(const std::function<bool(const RKDrawableObject &)> &remove)
{
    if (!mAnnotations)
        return;
    // By index, front to back: undo then puts every annotation back in its old place, not on top.
    for (qsizetype i = mAnnotations->count() - 1; i >= 0; --i) {
        if (remove(*mAnnotations->objectAtIndex(i)))
            removeAnnotationAtIndex(i);
    }
}

void RKImageDocument::removeAnnotations(const RKAnnotationList &annotations)
{
    removeAnnotationsWhere([&annotations](const RKDrawableObject &o) {
        return std::any_of(annotations.cbegin(), annotations.cend(),
                           [&o](const auto &doomed) { return doomed.get() == &o; });
    });
}

void RKImageDocument::removeSelectedObjects()
{
    removeAnnotationsWhere([](const RKDrawableObject &o) { return !o.isLocked() && o.selectionState(); });
}

void RKImageDocument::clearDocumentFromAnnotations()
{
    removeAnnotationsWhere([](const RKDrawableObject &) { return true; });
}

void RKImageDocument::wipeAnnotations()
{
    removeAnnotationsWhere([](const RKDrawableObject &o) {
        const RKKindCapabilities &kind = RKAnnotationRegistry::capabilitiesOf(o);
        return !kind.isCanvas && !kind.isPicture && !o.isLocked();
    });
}

// Selection and list queries.

RKAnnotationList RKImageDocument::getSelectedAnnotationsExcludeCanvas() const
{
    return mAnnotations
               ? filtered(mAnnotations->selectedObjects(), [](const auto &o) { return !isCanvasObject(o); })
               : RKAnnotationList();
}

RKAnnotationList RKImageDocument::getSelectedAnnotationsExcludeCanvasAndLockedObjects() const
{
    return filtered(getSelectedAnnotationsExcludeCanvas(), [](const auto &o) { return !o->isLocked(); });
}

RKAnnotationList RKImageDocument::getSelectedAnnotationsExcludeCanvasAndBlur() const
{
    return filtered(getSelectedAnnotationsExcludeCanvas(), [](const auto &o) { return !isBlur(o); });
}

RKAnnotationList RKImageDocument::getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects() const
{
    return filtered(getSelectedAnnotationsExcludeCanvasAndBlur(),
                    [](const auto &o) { return !o->isLocked(); });
}

RKAnnotationList RKImageDocument::getAnnotationsExcludingCanvas() const
{
    return mAnnotations
               ? filtered(mAnnotations->annotations(), [](const auto &o) { return !isCanvasObject(o); })
               : RKAnnotationList();
}

RKAnnotationList RKImageDocument::getAnnotationWithOutImageOrCanvasOrLockedObject() const
{
    return filtered(getAnnotationsExcludingCanvas(),
                    [](const auto &o) { return !isImageObject(o) && !o->isLocked(); });
}

std::optional<RKAnnotationList> RKImageDocument::getAnnotationsOnFlattenedImageExcludingCanvas() const
{
    if (!mFlatImage.isNull())
        return std::nullopt;
    return filtered(getAnnotationsExcludingCanvas(),
                    [](const auto &o) { return o->imageType() != kBaseImageType; });
}

bool RKImageDocument::isSelectedObjectIsLocked() const
{
    return mAnnotations &&
           !filtered(mAnnotations->selectedObjects(), [](const auto &o) { return o->isLocked(); }).isEmpty();
}

bool RKImageDocument::isSelectedObjectCanvas() const
{
    return mAnnotations && !filtered(mAnnotations->selectedObjects(), isCanvasObject).isEmpty();
}

void RKImageDocument::frontAnnotations(const RKAnnotationList &annotations)
{
    reorderAnnotations([this, &annotations] { mAnnotations->frontAnnotations(annotations); });
}

void RKImageDocument::backAnnotations(const RKAnnotationList &annotations)
{
    reorderAnnotations([this, &annotations] { mAnnotations->backAnnotations(annotations); });
}

void RKImageDocument::reorderAnnotations(const std::function<void()> &reorder)
{
    if (!mAnnotations)
        return;
    const RKAnnotationList before = mAnnotations->objectEnumerator();
    reorder();
    // Nothing moved (the top-most brought forward): no undo step, which would move it the other way.
    if (mAnnotations->objectEnumerator() != before)
        registerOrderUndo(before);
}

void RKImageDocument::restoreAnnotationOrder(const RKAnnotationList &order)
{
    if (!mAnnotations)
        return;
    const RKAnnotationList current = mAnnotations->objectEnumerator();
    if (mAnnotations->setOrder(order))
        registerOrderUndo(current);
}

void RKImageDocument::registerOrderUndo(const RKAnnotationList &order)
{
    if (!mUndoManager)
        return;
    std::weak_ptr<RKDocument> weak = weak_from_this();
    mUndoManager->registerUndo(this, [weak, order] {
        if (auto self = std::static_pointer_cast<RKImageDocument>(weak.lock()))
            self->restoreAnnotationOrder(order);
    });
}

void RKImageDocument::clearUndoManager()
{
    if (mUndoManager)
        mUndoManager->removeAllActions();
    if (mEffectsUndoManager)
        mEffectsUndoManager->removeAllActions();
}

std::optional<platform::Color> RKImageDocument::bgColor() const
{
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject());
    return canvas ? canvas->canvasColor() : std::nullopt;
}

void RKImageDocument::setBgColor(const platform::Color &color)
{
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject());
    if (!canvas || canvas->isLocked())
        return;
    canvas->changeColor(platform::Color::colorWithDeviceRed(color.redComponent(), color.greenComponent(),
                                                            color.blueComponent(), color.alphaComponent()));
    setDirtyFlag(true);
}

QImage RKImageDocument::createImageOfAnnotations(const RKAnnotationList &annotations)
{
    if (!mAnnotations || mAnnotations->selectedObjects().isEmpty())
        return {};
    QRectF area;
    for (const auto &object : annotations)
        area = area.united(object->boundsWithoutSelection());
    return getImageOfObjects(annotations, area);
}

QImage RKImageDocument::getImageOfObjects(const RKAnnotationList &annotations, const QRectF &rect)
{
    const QRectF grown = rect.adjusted(-2, -2, 2, 2);
    std::shared_ptr<RKOffscreenLayer> layer = RKOffscreenLayer::layerWithRect(grown);
    if (!layer)
        return {};
    layer->setTransform(QTransform::fromTranslate(-grown.x(), -grown.y()));
    layer->lockFocus();
    if (platform::GraphicsContext *context = layer->graphicsContext()) {
        for (const auto &object : annotations)
            object->drawInRect(QRectF(0, 0, 0, 0), *context);
    }
    layer->unlockFocus();
    return layer->cgImage();
}

// Rendering.

void RKImageDocument::drawRect(const QRectF &rect, platform::GraphicsContext &context, bool onScreen)
{
    QMutexLocker locker(&documentLock());
    const QScopedValueRollback<bool> drawing(mDrawingOnScreen, onScreen);
    if (onScreen)
        drawCheckerBoardInRect(rect, context);
    drawImage(rect, kRenderForView, context);
    if (onScreen)
        if (const RKGuideLines *guides = RKGuideLines::shared())
            guides->drawGuidelines(context);
    if (onScreen)
        drawSelectionInRect(rect, context);
}

void RKImageDocument::drawCheckerBoardInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject());
    if (!canvas)
        return;
    context.saveGraphicsState();
    context.clipToRect(integral(getCanvasRect()));
    canvas->drawCheckerBoardInRect(rect, context);
    context.restoreGraphicsState();
}

void RKImageDocument::drawSelectionInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (!mAnnotations)
        return;
    for (const std::shared_ptr<RKDrawableObject> &object : mAnnotations->selectedAnnotionEnumerator()) {
        // Some kinds (the brush) draw their selected state with themselves.
        if (!RKAnnotationRegistry::capabilitiesOf(*object).drawsItsOwnSelection && object->selectionState())
            object->drawSelectedState(context);
    }
}

void RKImageDocument::drawImage(const QRectF &rect, int renderType, platform::GraphicsContext &context)
{
    if (!mAnnotations || mAnnotations->count() == 0)
        return;
    context.saveGraphicsState();
    context.clipToRect(integral(getCanvasRect()));
    const RKAnnotationList annotations = mAnnotations->objectEnumerator();
    if (renderType != kRenderWithoutCanvas)
        annotations.first()->drawInRect(rect, context);
    if (!mFlatImage.isNull()) {
        // The effects palette shows the flat picture, through the effects, in place of the annotations.
        // The view filters at its own scale (never above full size); renders into pictures, at full size.
        // The picture is shown over the whole canvas: an effect's shadow may reach past the picture.
        const QRectF extent = flatImageExtent();
        const QRectF shownArea = integral(getCanvasRect());
        double scale = 1.0;
        if (renderType == kRenderForView) {
            QPainter *painter = context.painter();
            const QTransform device = painter ? painter->combinedTransform() : QTransform();
            const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            scale = std::min(1.0, std::hypot(device.m11(), device.m12()) * ratio);
        }
        if (!mEffectsRenderer)
            mEffectsRenderer = std::make_unique<RKEffectsRenderer>();
        const RKEffectList effects = mEffects ? mEffects->objectEnumerator() : RKEffectList();
        // The screen gets its picture from a worker, and the canvas is asked to redraw it through the
        // document's layer when it is there; until then it shows the picture before, or the flat picture
        // itself. Printing waits for it.
        const std::shared_ptr<RKBaseLayer> shownOn = mDrawingOnScreen ? getLayer(kAnnotationLayer) : nullptr;
        QImage shown = shownOn && renderType == kRenderForView
                           ? mEffectsRenderer->renderForView(
                                 mFlatImage, extent.topLeft(), effects, bgColor(), scale, shownArea,
                                 [layer = std::weak_ptr<RKBaseLayer>(shownOn), shownArea] {
                                     if (const auto alive = layer.lock())
                                         alive->invalidateRect(shownArea);
                                 })
                           : mEffectsRenderer->render(mFlatImage, extent.topLeft(), effects, bgColor(), scale,
                                                      shownArea);
        QRectF shownRect = shownArea;
        if (shown.isNull()) {
            shown = mFlatImage;
            shownRect = extent;
        }
        // Zoomed in, the picture's pixels show as sharp squares.
        QPainter *painter = context.painter();
        const bool smooth = painter && painter->testRenderHint(QPainter::SmoothPixmapTransform);
        if (painter && mZoomFactor > 100)
            painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        context.drawImage(shown, shownRect);
        if (painter)
            painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        context.restoreGraphicsState();
        return;
    }
    if (renderType == kRenderForView) {
        drawAnnotationsForView(annotations, rect, context);
        context.restoreGraphicsState();
        return;
    }
    for (qsizetype i = 1; i < annotations.size(); ++i)
        drawAnnotation(annotations, i, rect, false, context);
    context.restoreGraphicsState();
}

void RKImageDocument::drawAnnotationsForView(const RKAnnotationList &annotations, const QRectF &rect,
                                             platform::GraphicsContext &context)
{
    // On screen the walk takes each object's kept bounds, found through the index: a small repaint costs
    // what it redraws. While one annotation alone changes, what lies beneath and above it comes from the
    // repaint cache.
    if (!mBoundsIndex)
        mBoundsIndex = std::make_unique<RKBoundsIndex>();
    if (!mRepaintCache)
        mRepaintCache = std::make_unique<RKRepaintCache>();
    const QList<qsizetype> changed = mBoundsIndex->refresh(annotations, mZoomFactor);
    const auto drawOne = [this, &annotations](qsizetype position, const QRectF &area,
                                              platform::GraphicsContext &target) {
        drawAnnotation(annotations, position, area, true, target);
    };
    if (mRepaintCache->paint(annotations, *mBoundsIndex, changed, rect, integral(getCanvasRect()), context,
                             drawOne))
        return;
    annotations.first()->drawInRect(rect, context);
    for (const qsizetype position : mBoundsIndex->objectsMeeting(rect))
        drawOne(position, rect, context);
}

void RKImageDocument::drawAnnotation(const RKAnnotationList &annotations, qsizetype i, const QRectF &rect,
                                     bool forView, platform::GraphicsContext &context)
{
    const auto boundsOf = [forView](const RKDrawableObject &object) {
        return forView ? object.cachedBounds() : object.bounds();
    };
    const QRectF area = boundsOf(*annotations[i]).intersected(rect);
    if (area.isEmpty())
        return;
    // Blurs above an image object filter its own pixels, right after it is drawn.
    RKAnnotationList blurs;
    const QRectF imageBounds = boundsOf(*annotations[i]);
    const auto image = RKAnnotationRegistry::capabilitiesOf(*annotations[i]).isPicture
                           ? std::dynamic_pointer_cast<RKImageObject>(annotations[i])
                           : nullptr;
    if (image)
        for (qsizetype j = i + 1; j < annotations.size(); ++j)
            if (annotations[j]->filtersImagesBeneath() && boundsOf(*annotations[j]).intersects(imageBounds))
                blurs.append(annotations[j]);
    // The blurred pixels replace the picture's own in a layer of its own, so that where the picture is
    // clear (a window's shadow) what lies beneath still shows through.
    if (!blurs.isEmpty())
        context.beginTransparencyLayer(area);
    annotations[i]->drawInRect(area, context);
    if (!blurs.isEmpty()) {
        const platform::CIImage picture = image->transformedImage();
        const QByteArray pictureKey = image->transformedImageKey();
        for (const auto &blur : blurs)
            blur->drawOverImage(picture, pictureKey, context);
        context.endTransparencyLayer();
    }
}

platform::CIImage RKImageDocument::getImageWithEffects(const platform::CIImage &picture) const
{
    return RKEffectsRenderer::imageWithEffects(
        picture, mEffects ? mEffects->objectEnumerator() : RKEffectList(), bgColor());
}

QImage RKImageDocument::getImageWithType(int renderType)
{
    if (renderType != kRenderWithCanvas && renderType != kRenderWithoutCanvas)
        return {};
    const QRectF canvas = integral(getCanvasRect());
    std::shared_ptr<RKOffscreenLayer> layer = RKOffscreenLayer::layerWithRect(canvas);
    if (!layer)
        return {};
    layer->setTransform(QTransform::fromTranslate(-canvas.x(), -canvas.y()));
    layer->lockFocus();
    if (platform::GraphicsContext *context = layer->graphicsContext()) {
        drawImage(canvas, renderType, *context);
        drawFinalAppearanceOfTool(*context);
    }
    layer->unlockFocus();
    return layer->cgImage();
}

void RKImageDocument::setFlatImage(const QImage &image)
{
    mFlatImage = image;
    mFlatImageOrigin = integral(getCanvasRect()).topLeft();
}

std::function<void(platform::GraphicsContext &)> &RKImageDocument::toolAppearance()
{
    static std::function<void(platform::GraphicsContext &)> drawer;
    return drawer;
}

void RKImageDocument::setToolAppearance(std::function<void(platform::GraphicsContext &)> drawer)
{
    toolAppearance() = std::move(drawer);
}

void RKImageDocument::drawFinalAppearanceOfTool(platform::GraphicsContext &context)
{
    if (!mFlatImage.isNull() && toolAppearance())
        toolAppearance()(context);
}

void RKImageDocument::flattenDocument()
{
    if (!mAnnotations)
        return;
    const std::optional<platform::Color> canvasColor = bgColor();
    const QImage picture = getImageWithType(kRenderWithCanvas);
    if (picture.isNull()) {
        qCWarning(lcImageDocumentOutput) << "Nothing to flatten in" << documentPath();
        return;
    }
    setFlatImage(picture);
    if (mEffects)
        mEffects->removeAllObjects();
    // The flattened picture is drawn upright already.
    mImageOrientation = 1;
    replaceAnnotationsWithPicture(picture);
    setThumbnail(thumbnailCgImage());
    incrementThumbnailVersion();
    setDocumentSaveState(false);
    if (canvasColor) {
        if (auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(getCanvasObject()))
            canvas->changeColor(*canvasColor);
    }
    clearUndoManager();
    saveDocument();
    center().post(kFlattenDidEndNotification, this);
}

void RKImageDocument::replaceAnnotationsWithPicture(const QImage &picture)
{
    if (!mAnnotations)
        return;
    const std::shared_ptr<RKImageObject> oldBase = getbaseImage();
    const QString baseName = oldBase ? oldBase->imageName() : QString();
    // Every picture replaced goes once the save has written the new base; until then the stored
    // document still names them and must stay loadable. Their names stay taken, so the new base
    // picture gets a file of its own.
    for (const auto &image : imageObjects()) {
        const QString file = image->imagePath();
        if (!file.isEmpty() && !mReplacedPictures.contains(file))
            mReplacedPictures.append(file);
    }
    mAnnotations->removeSelectionOfAnnotations(mAnnotations->selectedObjects());
    mAnnotations->removeAllAnnotations();
    initTransformationObjects(picture);
    // The new base keeps the old base's name, so the package's picture is always found under it; it is
    // written beside the old one and takes its place once the save has succeeded.
    if (std::shared_ptr<RKImageObject> base = getbaseImage(); base && !baseName.isEmpty()) {
        if (mImageNameGenerator)
            mImageNameGenerator->removeNameFromList(base->imageName());
        base->setImageName(baseName);
        setImageName(baseName);
        mFlattenedBase = base;
    }
}

QImage RKImageDocument::scaleDownIfRequired(const QImage &image) const
{
    const double factor = documentScaleFactor();
    if (image.isNull() ||
        platform::UserDefaults::standardUserDefaults().integerForKey(kScaleDownImage) != 1 || factor <= 1)
        return image;
    const QSize size(qRound(image.width() / factor), qRound(image.height() / factor));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Export.

bool RKImageDocument::copyPackageTo(const QString &path)
{
    saveDocument();
    // The previous item stays until the copy is complete.
    return RKPackageFiles::replaceItemWithCopy(documentPath(), path);
}

bool RKImageDocument::ensureLoadedForExport()
{
    if (!platform::isFolder(documentPath()) && !isLoaded())
        return false;
    if (!isLoaded())
        beginLoad();
    return true;
}

bool RKImageDocument::writeExport(const QImage &picture, const QUrl &url, const QString &fileType)
{
    // Drawn upright already: no orientation goes with it.
    if (picture.isNull() || !RKImageExporter::exportWithType(picture, fileType, url, 0)) {
        qCWarning(lcImageDocumentOutput) << "Cannot export" << documentPath() << "to" << url.toLocalFile();
        return false;
    }
    return true;
}

bool RKImageDocument::exportImageToURL(const QUrl &url, const QString &fileType)
{
    setExportProgress(1);
    bool result = false;
    if (fileType == kDocumentExtension) {
        result = copyPackageTo(url.toLocalFile());
    } else {
        if (!ensureLoadedForExport()) {
            setExportProgress(100);
            return false;
        }
        result = writeExport(scaleDownIfRequired(getImageWithType(kRenderWithCanvas)), url, fileType);
    }
    setExportProgress(100);
    // Tags are a convenience: a volume without user attributes still gets the exported file.
    if (result)
        appendTagsToURL(url);
    return result;
}

QImage RKImageDocument::exportImage(const QUrl &url, const QString &fileType)
{
    setExportProgress(1);
    QImage picture;
    if (fileType == kDocumentExtension) {
        if (!copyPackageTo(url.toLocalFile()))
            qCWarning(lcImageDocumentOutput) << "Cannot copy" << documentPath() << "to" << url.toLocalFile();
    } else if (ensureLoadedForExport())
        picture = scaleDownIfRequired(getImageWithType(kRenderWithCanvas));
    setExportProgress(100);
    return picture;
}

bool RKImageDocument::doExport(const QUrl &destination)
{
    const QString fileType = exportInfo().value(kExportType).toString();
    bool result = false;
    if (fileType == kDocumentExtension) {
        result = copyPackageTo(destination.toLocalFile());
    } else {
        if (!ensureLoadedForExport())
            return false;
        mExportImage = QImage();
        exportInitialized();
        result = writeExport(scaleDownIfRequired(mExportImage), destination, fileType);
    }
    if (result)
        appendTagsToURL(destination);
    return result;
}

void RKImageDocument::exportInitialized()
{
    mExportImage = getImageWithType(kRenderWithCanvas);
}

void RKImageDocument::exportCompleted(bool status)
{
    mExportImage = QImage();
    if (!isActive())
        unloadDocument();
    RKImageQuicklookDocument::exportCompleted(status);
}

// Thumbnails.

void RKImageDocument::drawThumbnailContent(const QRectF &canvas, platform::GraphicsContext &context)
{
    drawImage(canvas, 1, context);
}

void RKImageDocument::updateThumbnailImage()
{
    setThumbnail(thumbnailCgImage());
    setDirtyFlag(false);
    incrementThumbnailVersion();
}

void RKImageDocument::updateThumbnail()
{
    if (mUndoManager && (mUndoManager->canUndo() || mUndoManager->canRedo()) && isDirty() && isLoaded())
        updateThumbnailImage();
}

void RKImageDocument::setDirty()
{
    setDirtyFlag(true);
    updateThumbnail();
    setDocumentSaveState(false);
}

bool RKImageDocument::writeThumbanilImageInsideDocument(const QString &packagePath)
{
    updateThumbnail();
    return RKImageQuicklookDocument::writeThumbanilImageInsideDocument(packagePath);
}

QImage RKImageDocument::getThumbnailFromThumbnailManager(bool flag)
{
    QImage image = RKImageQuicklookDocument::getThumbnailFromThumbnailManager(flag);
    if (image.isNull()) {
        if (RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared())
            image = services->notAvailableImage();
    }
    return image;
}
