#include "Engine/Actions/RKWatermarkAction.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKUndoManager.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QImage RKWatermarkAction::stamped(const QImage &picture, const QVariantMap &watermark)
{
    const double opacity = std::clamp(watermark.value(kWatermarkOpacityKey).toDouble(), 0.0, 100.0) / 100.0;
    const int type = watermark.value(kWatermarkTypeKey).toInt();
    const QString text = watermark.value(kWatermarkTextKey).toString().trimmed();
    const QImage image = watermark.value(kWatermarkImageKey).value<QImage>();
    if (picture.isNull() || opacity <= 0 || (type == kTextWatermark ? text.isEmpty() : image.isNull()))
        return picture;
    QImage result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF area(QPointF(0, 0), QSizeF(result.size()));
    // The watermark is drawn whole first, then laid over the picture at its opacity.
    QImage layer(result.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (type == kTextWatermark) {
        // One line across about two thirds of the picture, never taller than a third of it: white letters
        // with a dark rim, seen on light and dark pictures alike.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double scale = std::min(area.width() * 2 / 3 / std::max(1.0, metrics.horizontalAdvance(text)),
                                      area.height() / 3 / std::max(1.0, metrics.height()));
        const int size = std::max(1, int(100 * scale));
        font.setPixelSize(size);
        QPainterPath outline;
        outline.addText(0, 0, font, text);
        outline.translate(area.center() - outline.boundingRect().center());
        painter.strokePath(
            outline, QPen(Qt::black, std::max(2.0, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(outline, Qt::white);
    } else {
        // The picture at its own size in the middle, made smaller only when it does not fit.
        QSizeF size = QSizeF(image.size());
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(area.center());
        painter.drawImage(target, image);
    }
    painter.end();
    QPainter over(&result);
    over.setOpacity(opacity);
    over.drawImage(0, 0, layer);
    over.end();
    return result;
}

namespace {

// The picture in place, undone in the history the person sees (the effects' own while the effects are
// shown). While the effects are shown the document shows its flat picture, which takes it too.
void replacePicture(const std::shared_ptr<RKImageDocument> &document,
                    const std::shared_ptr<RKImageObject> &base, const platform::CIImage &picture,
                    const std::shared_ptr<RKUndoManager> &undo, RKEngine *engine)
{
    const platform::CIImage previous = base->image();
    if (undo)
        undo->registerUndo(base.get(), [document, base, previous, undo, engine] {
            replacePicture(document, base, previous, undo, engine);
        });
    base->replaceImage(picture);
    if (!document->flatImage().isNull())
        document->setFlatImage(picture.render(picture.extent().toAlignedRect()));
    engine->setUpdate();
}

} // namespace

void RKWatermarkAction::executeActionWithInfo(const QVariantMap &info)
{
    RKEngine *source = engine();
    const auto document = source ? source->activeImageDocument() : nullptr;
    const auto base = document ? document->getbaseImage() : nullptr;
    if (!base || base->image().isNull())
        return;
    const platform::CIImage picture = base->image();
    const QRect extent = picture.extent().toAlignedRect();
    const QImage pixels = picture.render(extent);
    const QImage result = stamped(pixels, info);
    if (result.cacheKey() == pixels.cacheKey())
        return;
    replacePicture(document, base, platform::CIImage::imageWithQImage(result, extent.topLeft()),
                   source->getActiveUndoManager(), source);
    document->setDocumentSaveState(false);
}

void ravikRegisterRKWatermarkAction()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKWatermarkAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKWatermarkAction>());
}
