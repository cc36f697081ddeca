#pragma once

#include "Document/RKImageDocument.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QImage>
#include <benchmark/benchmark.h>

// The annotation repaint benchmarks draw on one white 1600 x 1000 picture and repaint all of it, as a
// window showing the whole document at 100 % does.
namespace benchdocument {

constexpr QSize kPictureSize(1600, 1000);

inline void startOnAWhitePicture(RKImageDocument &document)
{
    QImage picture(kPictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    document.initializeDocumentMembersWithImage(picture);
}

// One repaint before the timed ones, so that what the annotations keep of themselves is made.
inline void repaintWholeDocument(benchmark::State &state, RKImageDocument &document)
{
    QImage image(kPictureSize, QImage::Format_ARGB32_Premultiplied);
    const auto repaint = [&] {
        image.fill(Qt::transparent);
        platform::GraphicsContext context(&image);
        platform::GraphicsContext::CurrentScope scope(&context);
        document.drawRect(QRectF(QPointF(), kPictureSize), context, true);
    };
    repaint();
    for (auto _ : state)
        repaint();
}

} // namespace benchdocument
