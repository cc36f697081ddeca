#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageOrientation.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "UI/Editor/RKZoomNotifications.h"
#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

using platform::CIImage;

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QImage render(const CIImage &image)
{
    return platform::CIContext()
        .createCGImage(image, image.extent())
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A base image as documents make it: the unit square sized to the picture's extent at the origin.
std::shared_ptr<RKImageObject> baseImage(const QString &folder, const QString &name)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImageType(kBaseImageType);
    object->setImagePath(folder);
    object->setImageName(name);
    object->readImage(object->imagePath());
    const QSizeF pixels = object->image().extent().size();
    object->setSize(pixels);
    object->moveToLocation({pixels.width() / 2, pixels.height() / 2});
    return object;
}

// A picture whose four quarters differ, so any turn or mirror shows.
QImage quarters(QSize size)
{
    QImage image = solid(size, Qt::red);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), Qt::blue);
    painter.fillRect(QRect(size.width() / 2, size.height() / 2, size.width(), size.height()), Qt::green);
    painter.fillRect(QRect(0, size.height() / 2, size.width() / 2, size.height()), Qt::black);
    return image;
}

TEST(RKImageObject, BaseImageIsNeverHitOtherImagesAre)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImage(CIImage::imageWithQImage(solid({10, 10}, Qt::red)));
    object->setSize({100, 50});
    object->moveToLocation({50, 25});
    for (int type : {kBaseImageType, kDataImageType, kFileImageType}) {
        object->setImageType(type);
        EXPECT_EQ(object->isSelectable(), type != kBaseImageType);
        EXPECT_EQ(object->hitTest({50, 25}) != kHitNone, type != kBaseImageType) << type;
        EXPECT_TRUE(object->isMouseHitOnImage({50, 25}));
    }
}

TEST(RKImageObject, PicturePixelsMapIntoTheRectangle)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImage(CIImage::imageWithQImage(solid({400, 200}, Qt::red)));
    object->setSize({200, 100});
    object->moveToLocation({100, 50});
    EXPECT_EQ(object->imageTransform().map(QPointF(400, 200)), QPointF(200, 100));
    EXPECT_EQ(object->transformedImage().extent(), QRectF(0, 0, 200, 100));
}

TEST(RKImageObject, RotatedTagLoadsUprightAndSurvivesSaveAndReloadUnturned)
{
    QTemporaryDir package;
    const QString original = package.path() + QStringLiteral("/Original");
    ASSERT_TRUE(QDir().mkpath(original));
    const QImage stored = quarters({30, 20});
    platform::ImageWriteOptions options;
    options.orientation = 6;
    ASSERT_TRUE(platform::ImageDestination::writeImage(stored, original + QStringLiteral("/photo.png"),
                                                       platform::kImageTypePNG, options));

    auto object = baseImage(original, QStringLiteral("photo.png"));
    object->setImageOrientation(6);
    const CIImage upright = object->transformedImage();
    EXPECT_EQ(upright.extent(), QRectF(0, 0, 20, 30));
    const QImage expected = platform::imageWithOrientationApplied(stored, 6);
    EXPECT_EQ(render(upright), expected);

    ASSERT_TRUE(object->writeImage(original + QStringLiteral("/saved.png")));
    const auto source = platform::ImageSource::imageSourceWithPath(original + QStringLiteral("/saved.png"));
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->hasOrientation());
    EXPECT_EQ(source->pixelSize(), QSize(20, 30));

    // Read again, the picture is not turned a second time.
    auto reloaded = baseImage(original, QStringLiteral("saved.png"));
    EXPECT_EQ(render(reloaded->transformedImage()), expected);
}

TEST(RKImageObject, OrientationZeroOrDamagedLeavesThePicture)
{
    QTemporaryDir package;
    const QImage stored = quarters({30, 20});
    ASSERT_TRUE(platform::ImageDestination::writeImage(stored, package.path() + QStringLiteral("/plain.png"),
                                                       platform::kImageTypePNG));
    auto object = baseImage(package.path(), QStringLiteral("plain.png"));
    EXPECT_EQ(render(object->transformedImage()), stored);
}

// The file a picture came as is written as it stands while it is exactly what would be written; anything
// that changes the drawn picture, or a file already in its place, has the pixels encoded instead.
TEST(RKImageObject, TheFileAPictureCameAsIsWrittenOnlyWhileItStillHolds)
{
    struct Case {
        const char *name;
        std::function<void(RKImageObject &, const QString &target)> change;
        bool asItCame;
    };
    const Case cases[] = {
        {"unchanged", [](RKImageObject &, const QString &) {}, true},
        {"erased",
         [](RKImageObject &object, const QString &) {
             object.startEraserAtPoint({20, 20}, 5);
             object.EndEraserAtPoint({20, 20});
         },
         false},
        {"picture replaced", [](RKImageObject &object, const QString &) { object.setImage(object.image()); },
         false},
        {"file already there",
         [](RKImageObject &, const QString &target) {
             QFile file(target);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir package;
        const QImage picture = solid({40, 30}, Qt::darkCyan);
        ASSERT_TRUE(picture.save(package.path() + QStringLiteral("/base.png")));
        auto object = baseImage(package.path(), QStringLiteral("base.png"));
        // The same pixels in a file of its own making: a text chunk tells it apart.
        QImage marked = picture;
        marked.setText(QStringLiteral("Maker"), QStringLiteral("helper"));
        QByteArray came;
        QBuffer buffer(&came);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && marked.save(&buffer, "PNG"));
        object->setEncodedImage(came);
        const QString target = package.path() + QStringLiteral("/saved.png");
        c.change(*object, target);
        ASSERT_TRUE(object->writeImage(target));
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll() == came, c.asItCame);
        // Only the first write can use it.
        ASSERT_TRUE(QFile::remove(target));
        ASSERT_TRUE(object->writeImage(target));
        QFile again(target);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_NE(again.readAll(), came);
    }
}

TEST(RKImageObject, EraserHidesWhatItCoversAndUndoBringsItBack)
{
    QTemporaryDir package;
    ASSERT_TRUE(platform::ImageDestination::writeImage(
        solid({100, 100}, Qt::red), package.path() + QStringLiteral("/base.png"), platform::kImageTypePNG));
    auto object = baseImage(package.path(), QStringLiteral("base.png"));
    auto layer = std::make_shared<RKBaseLayer>();
    object->setLayer(layer, nullptr);
    auto undo = std::make_shared<platform::UndoManager>();
    object->setCurrentUndoManager(undo);

    layer->validate();
    undo->beginUndoGrouping();
    object->startEraserAtPoint({50, 50}, 10);
    EXPECT_EQ(layer->dirtyRect(), QRectF(40, 40, 21, 21));
    object->EndEraserAtPoint({50, 50});
    undo->endUndoGrouping();

    const auto alphaAt = [&object](int x, int y) {
        const QImage image = render(object->transformedImage());
        return qAlpha(image.pixel(x, image.height() - 1 - y));
    };
    EXPECT_EQ(alphaAt(50, 50), 0);
    EXPECT_EQ(alphaAt(50, 57), 255);
    EXPECT_EQ(alphaAt(10, 10), 255);
    // The saved picture carries the hole.
    ASSERT_TRUE(object->writeImage(package.path() + QStringLiteral("/erased.png")));
    const QImage saved = QImage(package.path() + QStringLiteral("/erased.png"));
    EXPECT_EQ(qAlpha(saved.pixel(50, 49)), 0);

    undo->undo();
    EXPECT_TRUE(object->eraserPaths().isEmpty());
    EXPECT_EQ(alphaAt(50, 50), 255);
    undo->redo();
    EXPECT_EQ(alphaAt(50, 50), 0);
}

TEST(RKImageObject, EraserStrokeKeepsEveryPointAndNilThrowsTheStrokeAway)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImage(CIImage::imageWithQImage(solid({200, 100}, Qt::red)));
    object->setSize({200, 100});
    object->moveToLocation({100, 50});
    object->startEraserAtPoint({0, 0}, 4);
    object->moveEraserToPoint({50, 0});
    object->EndEraserAtPoint({100, 0});
    ASSERT_EQ(object->eraserPaths().size(), 1);
    const platform::BezierPath stroke = object->eraserPaths().first();
    ASSERT_EQ(stroke.elementCount(), 4);
    EXPECT_EQ(stroke.elements().at(3).points[0], QPointF(100, 0));

    object->startEraserAtPoint({150, 50}, 10);
    EXPECT_EQ(qAlpha(render(object->transformedImage()).pixel(150, 49)), 0);
    object->setCurrentEraser(std::nullopt);
    EXPECT_EQ(qAlpha(render(object->transformedImage()).pixel(150, 49)), 255);
    // Without a stroke in progress nothing is added.
    object->EndEraserAtPoint({160, 50});
    EXPECT_EQ(object->eraserPaths().size(), 1);
}

TEST(RKImageObject, DocumentNamesCannotLeaveThePackage)
{
    QTemporaryDir root;
    const QString package = root.path() + QStringLiteral("/a/doc.ravik");
    const QString original = package + QStringLiteral("/Original");
    ASSERT_TRUE(QDir().mkpath(original));
    const QString outside = root.path() + QStringLiteral("/a/x.png");
    ASSERT_TRUE(
        platform::ImageDestination::writeImage(solid({8, 8}, Qt::blue), outside, platform::kImageTypePNG));
    const QByteArray outsideBytes = [&outside] {
        QFile file(outside);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    struct Case {
        QString attribute;
        QString value;
    };
    const Case cases[] = {{kImageFileName, QStringLiteral("../../x.png")},
                          {kImageFileName, outside},
                          {kImageFilePath, outside},
                          {kImageFilePath, QStringLiteral("../../../x.png")}};
    for (const Case &c : cases) {
        RKImageObject object;
        object.setImagePath(original);
        object.setAttributes({{c.attribute, c.value}, {kImageTypeKey, QStringLiteral("2")}});
        EXPECT_EQ(object.imageName(), QStringLiteral("x.png"));
        EXPECT_EQ(object.imagePath(), original + QStringLiteral("/x.png"));
        // Nothing was read from outside the package.
        EXPECT_TRUE(object.image().isNull()) << c.value.toStdString();
        object.setImage(CIImage::imageWithQImage(solid({4, 4}, Qt::green)));
        ASSERT_TRUE(object.writeImage(object.imagePath()));
        // Written inside the package, and only there.
        EXPECT_TRUE(QFile::remove(original + QStringLiteral("/x.png")));
    }
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), outsideBytes);

    RKImageObject unnamed;
    unnamed.setImagePath(original);
    unnamed.setAttributes({{kImageFileName, QStringLiteral("..")}});
    EXPECT_TRUE(unnamed.imagePath().isEmpty());
    unnamed.setImage(CIImage::imageWithQImage(solid({4, 4}, Qt::green)));
    EXPECT_FALSE(unnamed.writeImage(unnamed.imagePath()));
}

} // namespace

namespace {

platform::BezierPath polygon(int corners)
{
    platform::BezierPath path;
    for (int i = 0; i < corners; ++i) {
        const QPointF point(10 + 5 * i, 10 + (i % 2) * 20);
        if (i == 0)
            path.moveToPoint(point);
        else
            path.lineToPoint(point);
    }
    return path;
}

TEST(RKImageObject, ClipPathsAndAttributesWriteAndReadBack)
{
    QTemporaryDir package;
    auto object = baseImage(package.path(), QStringLiteral("cut.png"));
    object->setImage(CIImage::imageWithQImage(solid({40, 30}, Qt::red)));
    object->setSize({40, 30});
    object->moveToLocation({20, 15});
    object->setImageType(kFileImageType);
    object->addClipPath(polygon(5));
    object->addClipPath(polygon(3));

    const QByteArray xml = testsupport::annotationXml(*object);
    ASSERT_TRUE(object->writeImage(object->imagePath()));

    auto read = std::make_shared<RKImageObject>();
    read->setImagePath(package.path());
    ASSERT_TRUE(testsupport::readAnnotationInto(xml, *read));
    ASSERT_EQ(read->clipPaths().size(), 2);
    EXPECT_EQ(read->clipPaths().at(0).elementCount(), 5);
    EXPECT_EQ(read->clipPaths().at(1).elementCount(), 3);
    EXPECT_EQ(read->imageName(), QStringLiteral("cut.png"));
    EXPECT_EQ(read->imageType(), kFileImageType);
    EXPECT_EQ(read->image().extent(), QRectF(0, 0, 40, 30));
    EXPECT_EQ(read->bezierPath().elementCount(), object->bezierPath().elementCount());
    EXPECT_EQ(read->location(), QPointF(20, 15));
}

TEST(RKImageObject, CopyIsUnlockedDataImageWithTheSameContent)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImage(CIImage::imageWithQImage(solid({10, 10}, Qt::red)));
    object->setImageType(kBaseImageType);
    object->setSize({10, 10});
    object->addClipPath(polygon(3));
    ASSERT_TRUE(object->isLocked());
    auto copy = std::dynamic_pointer_cast<RKImageObject>(object->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isLocked());
    EXPECT_EQ(copy->imageType(), kDataImageType);
    EXPECT_EQ(copy->image().extent(), object->image().extent());
    EXPECT_EQ(copy->bezierPath(), object->bezierPath());
    EXPECT_EQ(copy->clipPaths().size(), 1);
    EXPECT_EQ(copy->size(), QSizeF(10, 10));
}

TEST(RKImageObject, DrawsItsPictureInsideItsClip)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImage(CIImage::imageWithQImage(solid({20, 20}, Qt::red)));
    object->setSize({40, 40});
    object->moveToLocation({30, 30});
    platform::BezierPath leftHalf = platform::BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 20));
    object->addClipPath(leftHalf);
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        object->drawInRect({}, context);
    }
    const auto at = [&image](int x, int y) { return image.pixelColor(x, image.height() - 1 - y); };
    EXPECT_EQ(at(15, 30), QColor(Qt::red));
    EXPECT_EQ(at(45, 30).alpha(), 0); // clipped away
    EXPECT_EQ(at(5, 30).alpha(), 0);  // outside the object
}

} // namespace

namespace {

TEST(RKImageObject, FillMaskCutsTheAreaOutUndoably)
{
    auto object = RKImageObject::initWithRect(RKDrawableObject::unitRectAtOrigin());
    object->setImage(CIImage::imageWithQImage(solid({100, 100}, Qt::red)));
    object->setSize({100, 100});
    object->moveToLocation({60, 60}); // lower-left corner at (10, 10)
    auto undo = std::make_shared<platform::UndoManager>();
    object->setCurrentUndoManager(undo);
    const auto alphaAt = [&object](double x, double y) {
        const CIImage image = object->transformedImage();
        const QImage pixels = render(image);
        return qAlpha(pixels.pixel(int(x - image.extent().x()), int(image.extent().bottom() - 1 - y)));
    };

    undo->beginUndoGrouping();
    object->addFillMaskInPath(platform::BezierPath::bezierPathWithRect(QRectF(10, 10, 20, 20)));
    undo->endUndoGrouping();
    EXPECT_EQ(alphaAt(30, 30), 0); // (20, 20) from the corner
    EXPECT_EQ(alphaAt(70, 70), 255);
    undo->undo();
    EXPECT_EQ(alphaAt(30, 30), 255);
}

TEST(RKImageObject, FollowsTheEditorZoom)
{
    RKImageObject object;
    platform::NotificationCenter::defaultCenter().post(kZoomValuesDidChange, nullptr,
                                                       {{kZoomFactorKey, 150.0F}});
    EXPECT_DOUBLE_EQ(object.imageZoomFactor(), 150.0);
}

} // namespace
