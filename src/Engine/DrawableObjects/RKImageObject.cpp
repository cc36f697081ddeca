#include "Engine/DrawableObjects/RKImageObject.h"

#include "Document/GeometryStrings.h"
#include "Document/RKBezierPathConvertor.h"
#include "Document/RKImageExporter.h"
#include "Document/RKImageQuicklookDocument.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKImageFiles.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/RKKnob.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <atomic>
#include <cmath>

Q_LOGGING_CATEGORY(lcImageObject, "ravik.annotation.image")

using platform::CIImage;

namespace {

// A fully transparent picture over the rectangle.
CIImage blankImage(const QRectF &rect)
{
    const auto layer = RKOffscreenLayer::layerWithRect(rect, 1);
    return layer ? layer->image() : CIImage();
}

QImage renderImage(const CIImage &image)
{
    if (image.isNull() || image.isInfinite())
        return {};
    return platform::CIContext().createCGImage(image, image.extent());
}

} // namespace

RKImageObject::RKImageObject()
{
    setUp();
}

RKImageObject::RKImageObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    setUp();
}

void RKImageObject::setUp()
{
    setLockState(true);
    mImageType = kDataImageType;
    pictureDidChange();
    mZoomObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kZoomValuesDidChange, nullptr, [this](const platform::Notification &note) { zoomDidChange(note); },
        this);
}

RKImageObject::~RKImageObject()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<RKImageObject> RKImageObject::initWithRect(const QRectF &rect)
{
    auto object = std::make_shared<RKImageObject>();
    object->mShapePath.appendBezierPathWithRect(rect);
    object->initializeShapeWithRect(rect);
    return object;
}

void RKImageObject::initializeShapeWithRect(const QRectF &rect)
{
    disableUndoRegistration();
    setSize(rect.size());
    moveToLocation(rect.center());
    rotateByAngle(0.0);
    enableUndoRegistration();
}

QString RKImageObject::className() const
{
    return QStringLiteral("RKImageObject");
}

bool RKImageObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKImageObject") || RKCommonStyles::isKindOfClass(className);
}

std::shared_ptr<RKDrawableObject> RKImageObject::copy() const
{
    auto object = std::make_shared<RKImageObject>(layer(), selectionLayer());
    QVariantMap properties;
    fillBasicProperties(properties);
    object->addBasicProperties(properties);
    object->setImage(mImage);
    object->setPath(mShapePath);
    object->setLockState(false);
    for (const platform::BezierPath &clip : clipPaths())
        object->addClipPath(clip);
    object->setCurrentUndoManager(currentUndoManager());
    return object;
}

void RKImageObject::fillBasicProperties(QVariantMap &properties) const
{
    properties.insert(kShape_Size, GeometryStrings::stringFromSize(size()));
    properties.insert(kShape_Location, GeometryStrings::stringFromPoint(location()));
    properties.insert(kShape_RotationAngle, float(angle()));
    properties.insert(kZoomFactor, float(mZoomFactor));
}

void RKImageObject::addBasicProperties(const QVariantMap &properties)
{
    rotateByAngle(double(properties.value(kShape_RotationAngle).toFloat()));
    moveToLocation(GeometryStrings::pointFromString(properties.value(kShape_Location).toString()));
    setSize(GeometryStrings::sizeFromString(properties.value(kShape_Size).toString()));
    setZoomFactor(double(properties.value(kZoomFactor).toFloat()));
}

void RKImageObject::setImageName(const QString &name)
{
    // A name read from a document never leads out of the package.
    mImageName = RKImageFiles::plainFileName(name);
    if (!name.isEmpty() && mImageName != name)
        qCWarning(lcImageObject) << "picture name" << name << "taken as" << mImageName;
}

QString RKImageObject::imagePath() const
{
    return RKImageFiles::filePathInFolder(mImagePath, mImageName);
}

void RKImageObject::setKnobZoomFactor(double zoomFactor)
{
    selectionKnob()->setZoomFactor(zoomFactor);
}

void RKImageObject::replaceImage(const CIImage &image)
{
    setImage(image);
    // A bitmap kept for drawing showed the old picture.
    mNsimage = QImage();
    invalidate(bounds());
}

void RKImageObject::setNsimageFromCiimage(const CIImage &image)
{
    mNsimage = renderImage(image);
}

bool RKImageObject::setPath(const platform::BezierPath &path)
{
    mShapePath = path;
    return true;
}

void RKImageObject::zoomDidChange(const platform::Notification &notification)
{
    setZoomFactor(double(notification.userInfo.value(kZoomFactorKey).toFloat()));
}

QPointF RKImageObject::getImageOrigin() const
{
    return location() - QPointF(size().width() / 2.0, size().height() / 2.0);
}

QRectF RKImageObject::getImageRect() const
{
    return QRectF(getImageOrigin(), size());
}

QRectF RKImageObject::boundsWithoutSelection() const
{
    return transformedPath().bounds();
}

QRectF RKImageObject::bounds() const
{
    if (mShapePath.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = selectionKnob()->knobSize();
    return knobBounds().adjusted(-knob.width(), -knob.height(), knob.width(), knob.height());
}

bool RKImageObject::pointHitsPath(QPointF point) const
{
    return transformedPath().containsPoint(point);
}

int32_t RKImageObject::hitTest(QPointF point) const
{
    if (mImageType == kBaseImageType)
        return kHitNone;
    return RKCommonStyles::hitTest(point);
}

bool RKImageObject::isSelectable() const
{
    return mImageType != kBaseImageType && RKCommonStyles::isSelectable();
}

bool RKImageObject::isMouseHitOnImage(QPointF point) const
{
    return RKCommonStyles::hitTest(point) != kHitNone;
}

QTransform RKImageObject::imageTransform() const
{
    const QSizeF extent = mImage.isNull() ? QSizeF(0, 0) : mImage.extent().size();
    const double sx = size().width() / extent.width();
    const double sy = size().height() / extent.height();
    const QPointF centre = location();
    const double ox = double(std::floor(float(centre.x() - size().width() / 2.0)));
    const double oy = double(std::floor(float(centre.y() - size().height() / 2.0)));
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(angle());
    transform.translate(-centre.x(), -centre.y());
    transform.translate(ox, oy);
    transform.scale(sx, sy);
    return transform;
}

CIImage RKImageObject::transformedImage() const
{
    if (mImage.isNull())
        return {};
    CIImage image = mImage.imageByApplyingTransform(imageTransform());
    if (mMaskFilter) {
        mMaskFilter->setValue(QVariant::fromValue(image), platform::kCIInputBackgroundImageKey);
        image = mMaskFilter->outputImage();
    }
    if (!mMaskImage.isNull()) {
        const auto blend = platform::CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"));
        blend->setValue(QVariant::fromValue(blankImage(transformedPath().bounds())),
                        platform::kCIInputImageKey);
        blend->setValue(QVariant::fromValue(image), platform::kCIInputBackgroundImageKey);
        blend->setValue(QVariant::fromValue(mMaskImage), platform::kCIInputMaskImageKey);
        image = blend->outputImage();
    }
    return scaleAndRotateImage(image);
}

void RKImageObject::pictureDidChange()
{
    static std::atomic<quint64> serials{0};
    mPictureSerial = ++serials;
}

QByteArray RKImageObject::transformedImageKey() const
{
    const QTransform placed = imageTransform();
    const double values[] = {placed.m11(), placed.m12(), placed.m13(), placed.m21(), placed.m22(),
                             placed.m23(), placed.m31(), placed.m32(), placed.m33()};
    QByteArray key(reinterpret_cast<const char *>(&mPictureSerial), sizeof mPictureSerial);
    key.append(reinterpret_cast<const char *>(values), sizeof values);
    return key;
}

CIImage RKImageObject::scaleAndRotateImage(const CIImage &image) const
{
    if (image.isNull())
        return image;
    const std::optional<QVariantMap> properties = imageProperty(imagePath());
    if (!properties)
        return image;
    const int orientation = properties->value(platform::kImagePropertyOrientation).toInt();
    // 0 and the values a damaged file may carry above 8 leave the picture as it is.
    if (orientation < 1 || orientation > 8)
        return image;
    const QSizeF pixels = image.extent().size();
    return image.imageByApplyingTransform(RKImageFiles::orientationCorrection(
        orientation, std::floor(pixels.width()), std::floor(pixels.height())));
}

std::optional<QVariantMap> RKImageObject::imageProperty(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto source = platform::ImageSource::imageSourceWithPath(path);
    if (!source)
        return std::nullopt;
    return source->properties();
}

void RKImageObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    CIImage image = transformedImage();
    const QRectF extent = image.extent();
    if (image.isNull() || std::floor(float(extent.width())) == 0.0F ||
        std::floor(float(extent.height())) == 0.0F) {
        context.restoreGraphicsState();
        return;
    }
    for (const platform::BezierPath &clip : clipPaths()) {
        platform::BezierPath placed = clip.transformed(imageTransform());
        context.clipToPath(placed, platform::WindingRule::EvenOdd);
    }
    if (mZoomFactor > 100.0) {
        // Enlarged pictures show crisp pixels.
        const auto pixellate = platform::CIFilter::filterWithName(QStringLiteral("CIPixellate"));
        pixellate->setDefaults();
        pixellate->setValue(QVariant::fromValue(image), platform::kCIInputImageKey);
        pixellate->setValue(1.0, platform::kCIInputScaleKey);
        image = pixellate->outputImage();
    }
    if (!mNsimage.isNull()) {
        context.drawImage(mNsimage, QRectF(extent.x(), extent.y(), extent.width(), extent.height() + 1.0));
    } else {
        const QImage bitmap = platform::CIContext().createCGImage(image, extent);
        if (!bitmap.isNull())
            context.drawImage(bitmap, extent);
    }
    context.restoreGraphicsState();
}

bool RKImageObject::writeImage(const QString &path) const
{
    if (mImage.isNull() || path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file the picture came as, while it is still exactly what would be written: a picture not yet in
    // the package, drawn without a transform or mask.
    if (!mEncodedImage.isEmpty()) {
        const QByteArray encoded = std::exchange(mEncodedImage, {});
        if (!QFileInfo::exists(path) && imageTransform().isIdentity() && !mMaskFilter &&
            mMaskImage.isNull()) {
            if (RKPackageFiles::writeFileAtomically(encoded, path))
                return true;
            qCWarning(lcImageObject) << "cannot write the picture" << path;
            return false;
        }
    }
    // A base image is written with its edits and already turned upright, so the file carries no
    // orientation: a tag would turn it a second time when the document is read again.
    const QImage bitmap = renderImage(mImageType == kBaseImageType ? transformedImage() : mImage);
    if (bitmap.isNull())
        return false;
    if (!RKImageExporter::exportWithType(bitmap, platform::kImageTypePNG, QUrl::fromLocalFile(path), 0)) {
        qCWarning(lcImageObject) << "cannot write the picture" << path;
        return false;
    }
    return true;
}

void RKImageObject::readImage(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const auto source = platform::ImageSource::imageSourceWithPath(path);
    if (!source)
        return;
    // The pixels as stored: the orientation is corrected when the picture is placed.
    const QImage image = source->image(platform::ImageSource::Reading::AsStored);
    if (!image.isNull()) {
        mImage = CIImage::imageWithQImage(image);
        pictureDidChange();
    }
}

void RKImageObject::addClipPath(const platform::BezierPath &path)
{
    if (!mClipPaths)
        mClipPaths = QList<platform::BezierPath>();
    mClipPaths->append(path);
}

void RKImageObject::addFillMaskInPath(const platform::BezierPath &path)
{
    registerUndo([this, path] { removeFillMaskPath(path); });
    if (!mMaskPaths)
        mMaskPaths = QList<platform::BezierPath>();
    mMaskPaths->append(path);
    createFillMaskImageObject();
}

void RKImageObject::removeFillMaskPath(const platform::BezierPath &path)
{
    registerUndo([this, path] { addFillMaskInPath(path); });
    if (mMaskPaths)
        mMaskPaths->removeOne(path);
    createFillMaskImageObject();
}

void RKImageObject::createFillMaskImageObject()
{
    const QRectF rect = boundsWithoutSelection();
    const auto grey = RKOffscreenLayer::layerWithRect(rect, 0);
    if (!grey) {
        mMaskFilter.reset();
        pictureDidChange();
        updateDirtyRect();
        return;
    }
    grey->lockFocus();
    if (platform::GraphicsContext *context = grey->graphicsContext()) {
        context->setFillColor(platform::Color::whiteColor());
        for (platform::BezierPath mask : mMaskPaths.value_or(QList<platform::BezierPath>())) {
            mask.setWindingRule(platform::WindingRule::EvenOdd);
            context->fillPath(mask);
        }
    }
    grey->unlockFocus();
    pictureDidChange();
    mMaskFilter = platform::CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"));
    mMaskFilter->setValue(QVariant::fromValue(blankImage(rect)), platform::kCIInputImageKey);
    mMaskFilter->setValue(QVariant::fromValue(grey->image()), platform::kCIInputMaskImageKey);
    updateDirtyRect();
}

const RKPropertyTable<RKImageObject> &RKImageObject::storedProperties()
{
    using Table = RKPropertyTable<RKImageObject>;
    using Stored = RKStoredProperties::Stored;
    // The picture's file inside the package and what the picture is (the base picture, a pasted one...).
    static const Table table{
        {Table::property<QString>(
             QStringLiteral("imageName"), [](const RKImageObject &o) { return o.imageName(); },
             [](RKImageObject &o, const QString &v) { o.setImageName(v); }, false, kImageFileName),
         Table::property<int32_t>(
             QStringLiteral("imageType"), [](const RKImageObject &o) { return o.mImageType; },
             [](RKImageObject &o, int32_t v) { o.setImageType(v); }, false, kImageTypeKey)},
        {},
        {Stored{QStringLiteral("imageName"), kImageFileName, kImageFileName, RKStoredForms::text, {}, true},
         // Pictures of documents from before the type was stored keep the type they were made with.
         Stored{
             QStringLiteral("imageType"), kImageTypeKey, kImageTypeKey, RKStoredForms::integer, {}, true}}};
    return table;
}

void RKImageObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    storedProperties().stored().writeAttributes(writer, [this](const QString &key) {
        return storedProperties().value(*this, key).value_or(QVariant());
    });
    writeBezierpathElement(mShapePath, writer);
    for (const platform::BezierPath &clip : clipPaths())
        writeBezierpathElement(clip, writer, kClipPathElement, kPathElements);
    writer.endElement();
}

void RKImageObject::didStartElement(platform::XmlParser &parser, const QString &name,
                                    const platform::XmlAttributes &attributes)
{
    if (name == kClipPathElement) {
        if (!mClipPathDict)
            mClipPathDict = QVariantMap();
        mClipPathDict->insert(kElementCount, attributes.value(kElementCount));
        return;
    }
    if (name == kPathElements && mClipPathDict) {
        if (!mClipPathElements)
            mClipPathElements = QVariantList();
        QVariantMap entry;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            entry.insert(it.key(), it.value());
        mClipPathElements->append(entry);
        if (mClipPathElements->size() == mClipPathDict->value(kElementCount).toString().toInt()) {
            mClipPathDict->insert(kPathElements, *mClipPathElements);
            platform::BezierPath clip;
            RKBezierPathConvertor::loadPathWithDictionary(clip, *mClipPathDict);
            addClipPath(clip);
            mClipPathDict.reset();
            mClipPathElements.reset();
        }
        return;
    }
    RKCommonStyles::didStartElement(parser, name, attributes);
}

void RKImageObject::setAttributes(const platform::XmlAttributes &attributes)
{
    const QVariantMap stored = storedProperties().stored().readAttributes(attributes);
    // Older documents stored a full path; either name is reduced to a file inside the package.
    if (attributes.contains(kImageFilePath))
        setImageName(RKImageFiles::plainFileName(attributes.value(kImageFilePath)));
    else
        setImageName(stored.value(kImageFileName).toString());
    readImage(imagePath());
    if (stored.contains(kImageTypeKey))
        setImageType(int32_t(stored.value(kImageTypeKey).toLongLong()));
    // The reading document registers the name, so new pictures of the package get names of their own.
    if (stored.contains(kImageFileName)) {
        if (auto *document = dynamic_cast<RKImageQuicklookDocument *>(parserDelegate()))
            document->setImageName(RKImageFiles::plainFileName(stored.value(kImageFileName).toString()));
    }
    RKCommonStyles::setAttributes(attributes);
}

void ravikRegisterRKImageObject()
{
    RKAnnotationKind kind{QStringLiteral("RKImageObject"), RKAnnotationRegistry::factoryOf<RKImageObject>()};
    kind.capabilities.isPicture = true;
    kind.capabilities.resizesInItsFrame = true;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
