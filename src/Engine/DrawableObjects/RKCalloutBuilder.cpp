/*
 * Turns an SVG drawing into a callout. The constructor loads the document, and building looks up
 * body, tail and tip by element id, shifts them together so that the union of body and tail starts
 * at the origin, and hands them over with the pivot. Missing elements become empty paths or
 * defaults, so a callout is returned even without a document.
 */
#include "Engine/DrawableObjects/RKCalloutBuilder.h"

#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/Tools/SVGExtensions.h"
#include "Platform/Graphics/SvgDocument.h"
#include "Platform/Graphics/SvgImage.h"

RKCalloutBuilder::RKCalloutBuilder(const QString &path)
    : mDocument(platform::SvgDocument::documentWithContentsOfFile(path))
{
}

RKCalloutBuilder::~RKCalloutBuilder() = default;

std::optional<platform::BezierPath> RKCalloutBuilder::findPathWithID(const QString &identifier) const
{
    if (!mDocument)
        return std::nullopt;
    return SVGExtensions::bezierPathWithSVGDocument(*mDocument, identifier);
}

std::shared_ptr<RKCallout> RKCalloutBuilder::makeCallout() const
{
    const platform::BezierPath body = findPathWithID(QStringLiteral("body")).value_or(platform::BezierPath());
    const platform::BezierPath tail = findPathWithID(QStringLiteral("tail")).value_or(platform::BezierPath());
    const std::optional<platform::BezierPath> tip = findPathWithID(QStringLiteral("tailtip"));
    const QRectF bodyBounds = body.isEmpty() ? QRectF() : body.bounds();
    const QRectF tailBounds = tail.isEmpty() ? QRectF() : tail.bounds();
    // A null rectangle is left out, since an absent part must not decide the origin. The tip
    // marker doesn't count towards the union.
    const QRectF art = bodyBounds.isNull()   ? tailBounds
                       : tailBounds.isNull() ? bodyBounds
                                             : bodyBounds.united(tailBounds);
    // Art starting at (10, 20) is moved by (-10, -20).
    const QTransform normalization = QTransform::fromTranslate(-art.x(), -art.y());

    auto callout = std::make_shared<RKCallout>(nullptr, nullptr);
    const platform::BezierPath placedBody = body.transformed(normalization);
    const QPointF pivot = body.isEmpty() ? QPointF() : placedBody.bounds().center();
    callout->setBody(placedBody);
    callout->setTail(tail.transformed(normalization));
    callout->setPivot(pivot);
    // Without a tip marker the tip falls on the art's y = 0 edge, level with the pivot in x.
    callout->setTailTip(tip ? tip->transformed(normalization).bounds().center() : QPointF(pivot.x(), 0.0));
    callout->setNormalizationTransform(normalization);
    if (mDocument)
        if (const platform::SvgNode *gloss = mDocument->elementWithIdentifier(QStringLiteral("glossy_body")))
            callout->setGlossyBody(std::make_shared<platform::SvgImage>(mDocument, *gloss));
    callout->updateSize(art.size());
    return callout;
}
