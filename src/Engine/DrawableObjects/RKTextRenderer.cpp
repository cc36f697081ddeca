#include "Engine/DrawableObjects/RKTextRenderer.h"

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Shadow.h"
#include "Platform/Text/TextLineLayout.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QtMath>

#include <algorithm>
#include <cmath>

using platform::BezierPath;

namespace {

BezierPath movedBy(const BezierPath &path, double dy)
{
    return path.transformed(QTransform::fromTranslate(0.0, dy));
}

QRectF grownDown(const QRectF &rect, double by)
{
    return rect.adjusted(0.0, -by, 0.0, 0.0);
}

// Bounds of what a glyph path draws: its outlines, without the lone moves that mark where a line or a
// glyph drawn elsewhere begins.
QRectF inkBounds(const BezierPath &path)
{
    BezierPath ink;
    QPointF pendingMove;
    bool pending = false;
    QPointF points[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const platform::PathElementType type = path.elementAtIndex(i, points);
        if (type == platform::PathElementType::MoveTo) {
            pendingMove = points[0];
            pending = true;
            continue;
        }
        if (type == platform::PathElementType::ClosePath) {
            if (!pending)
                ink.closePath();
            continue;
        }
        if (pending) {
            ink.moveToPoint(pendingMove);
            pending = false;
        }
        if (type == platform::PathElementType::LineTo)
            ink.lineToPoint(points[0]);
        else
            ink.curveToPoint(points[2], points[0], points[1]);
    }
    return ink.isEmpty() ? QRectF() : ink.bounds();
}

// The first length of a base path, then with its first left cut off; lengths as horizontal distances.
BezierPath segmentOfBasePath(const BezierPath &base, double left, double length)
{
    BezierPath segment = Geometry::bezierPathByTrimmingToLength(base, length);
    if (left > 0)
        segment = Geometry::bezierPathByTrimmingFromLength(segment, left);
    return segment;
}

} // namespace

QFont RKTextRenderer::modelFont() const
{
    QFont font = mTextAttributes ? mTextAttributes->fontForDrawing(true)
                                 : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Model space measures in points: a font of size s must be s units tall whatever the screen's
    // resolution, and Qt turns point sizes into pixels at that resolution.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 72.0;
    if (fontSize() > 0 && dpi > 0)
        font.setPointSizeF(fontSize() * 72.0 / dpi);
    return font;
}

double RKTextRenderer::fontSize() const
{
    return mTextAttributes ? mTextAttributes->fontSize() : 0.0;
}

bool RKTextRenderer::isCurved() const
{
    return mTextAttributes && mTextAttributes->textType() == kCurvedTextType;
}

void RKTextRenderer::resetLayout()
{
    mBasePaths.clear();
    mTextPaths.clear();
    mGlyphDetails.clear();
    mCharIndexBase = 0;
    mCurrentLineNumber = 0;
}

BezierPath RKTextRenderer::firstBasePath() const
{
    const double x = mMaxBounds.x();
    const double y = mMaxBounds.y();
    const double w = mMaxBounds.width();
    BezierPath path;
    if (!isCurved()) {
        path.moveToPoint({x, y});
        path.lineToPoint({x + std::abs(w), y});
        return path;
    }
    const double rx = mTextAttributes->textXRadius();
    const double ry = mTextAttributes->textYRadius();
    const double a = -(100.0 - rx) / 4.0;
    const double e = fontSize() * ry / 200.0;
    path.moveToPoint({x - a + e, y});
    path.curveToPoint({x + w + a - e, y}, {x - a + (w + 2 * a) / 4.0, y + ry},
                      {x - a + 3 * (w + 2 * a) / 4.0, y + ry});
    return path;
}

void RKTextRenderer::render()
{
    resetLayout();
    if (mMaxBounds.width() <= 0 || mMaxBounds.height() <= 0)
        return;
    const double s = fontSize();
    if (mEditing) {
        const double c = 1.25 * s;
        if (!mCurrentCursor || mCurrentCursor->bounds().height() != c) {
            BezierPath cursor;
            cursor.moveToPoint({0.0, -0.25 * c});
            cursor.lineToPoint({0.0, 0.75 * c});
            mCurrentCursor = cursor;
        }
    }
    mDrawRect = mMaxBounds;
    BezierPath base = firstBasePath();
    const double h = double(std::abs(float(mMaxBounds.height())));
    const double d = isCurved() ? h - (s + base.bounds().height()) : h - s;
    base = movedBy(base, d);
    mTextBounds = base.bounds();
    mAutoDrawSpecialCharacters = true;
    prepareTextWithString(mString, base);
    if (!mCursorGlyphInfo && !mGlyphDetails.isEmpty())
        mCursorGlyphInfo = mGlyphDetails.last();
}

void RKTextRenderer::renderVerticalCenterText()
{
    resetLayout();
    if (mMaxBounds.width() <= 0 || mMaxBounds.height() <= 0)
        return;
    const double s = fontSize();
    const double lineHeight = 1.25 * s;
    mDrawRect = mMaxBounds;
    BezierPath base = firstBasePath();
    const double h = double(std::abs(float(mMaxBounds.height())));
    base = movedBy(base, isCurved() ? h - (s + base.bounds().height()) : h - s);
    mTextBounds = base.bounds();
    mAutoDrawSpecialCharacters = false;
    prepareTextWithString(mString, base);
    const double lines = double(mCurrentLineNumber + 1);

    resetLayout();
    base = firstBasePath();
    const double u = isCurved() ? s + base.bounds().height() : s;
    const double blockHeight = lines * lineHeight;
    const double height = mMaxBounds.height();
    base = movedBy(base, height < blockHeight ? height - u : (height + blockHeight) / 2.0 - u);
    mTextBounds = base.bounds();
    mAutoDrawSpecialCharacters = true;
    prepareTextWithString(mString, base);
    if (!mCursorGlyphInfo && !mGlyphDetails.isEmpty())
        mCursorGlyphInfo = mGlyphDetails.last();
}

BezierPath RKTextRenderer::prepareTextWithString(const QString &string, const BezierPath &path)
{
    mBasePaths.append(path);
    BezierPath current = path;

    const qsizetype lineFeed = string.indexOf(QLatin1Char('\n'));
    const QString line = lineFeed < 0 ? string : string.left(lineFeed);
    const std::optional<QString> rest =
        lineFeed < 0 ? std::nullopt : std::optional<QString>(string.mid(lineFeed + 1));

    uint64_t alignment = mTextAttributes ? mTextAttributes->alignment() : 0;
    if (alignment == kTextAlignmentAutomatic)
        alignment =
            isCurved() ? uint64_t(platform::TextAlignment::Center) : uint64_t(platform::TextAlignment::Left);

    const bool emptyLine = line.isEmpty();
    const bool rightPlaceholder =
        emptyLine && mEditing && alignment == uint64_t(platform::TextAlignment::Right);
    const QString laidOut = emptyLine ? (rightPlaceholder ? QStringLiteral("|") : QStringLiteral(" ")) : line;

    const QFont font = modelFont();
    platform::ParagraphStyle paragraph;
    paragraph.alignment = platform::TextAlignment(qint64(alignment));
    const std::optional<platform::Color> color =
        mTextAttributes ? mTextAttributes->textColor() : std::nullopt;
    const platform::AttributedString text(
        laidOut, {{platform::kFontAttributeName, QVariant::fromValue(font)},
                  {platform::kParagraphStyleAttributeName, QVariant::fromValue(paragraph)},
                  {platform::kForegroundColorAttributeName,
                   QVariant::fromValue(color.value_or(platform::Color::blackColor()))}});
    const double lineHeight = platform::TextLineLayout::defaultLineHeightForFont(font);

    const std::optional<QVariantMap> info = Geometry::bezierAutoText(
        current, text, 1.0, mAutoDrawSpecialCharacters, platform::GraphicsContext::currentContext());
    const BezierPath glyphs = info ? info->value(RKBezierPathWithTextKey).value<BezierPath>() : BezierPath();
    if (rightPlaceholder) {
        BezierPath placeholder;
        const QRectF ink = inkBounds(glyphs);
        placeholder.moveToPoint(ink.isNull() ? glyphs.bounds().topLeft() : ink.topLeft());
        mTextPaths.append(placeholder);
    } else {
        mTextPaths.append(glyphs);
    }
    const QRectF substituted = info ? info->value(RKSubstitutedTextBoundsKey).toRectF() : QRectF();
    mTextBounds = UnionOfTwoRects(mTextBounds, UnionOfTwoRects(glyphs.bounds(), substituted));
    const QRectF savedBounds = mTextBounds;
    if (mEditing && info)
        mGlyphDetails.append(preprocessedGlyphDetailsFromBezierTextInfo(*info, emptyLine));

    BezierPath last = current;
    const qint64 processed = info ? info->value(RKProcessedCharCountKey).toLongLong() : 0;
    bool wrapped = false;
    // A line that takes no character (a base path shorter than any glyph) ends the layout: the rest
    // could never be placed.
    if (processed > 0 && processed < laidOut.size() && !emptyLine) {
        ++mCurrentLineNumber;
        current = movedBy(current, -lineHeight);
        mTextBounds = UnionOfTwoRects(mTextBounds, grownDown(savedBounds, lineHeight));
        last = prepareTextWithString(line.mid(processed), current);
        wrapped = true;
    }
    if (rest && (processed > 0 || emptyLine)) {
        ++mCurrentLineNumber;
        ++mCharIndexBase;
        last = movedBy(last, -lineHeight);
        mTextBounds = UnionOfTwoRects(mTextBounds, grownDown(savedBounds, lineHeight * (wrapped ? 2 : 1)));
        last = prepareTextWithString(*rest, last);
    }
    return last;
}

QList<std::shared_ptr<RKGlyphInfo>>
RKTextRenderer::preprocessedGlyphDetailsFromBezierTextInfo(const QVariantMap &info, bool emptyString)
{
    const auto records = info.value(RKGlyphDetailsKey).value<QList<std::shared_ptr<RKGlyphInfo>>>();
    QList<std::shared_ptr<RKGlyphInfo>> details;
    for (const std::shared_ptr<RKGlyphInfo> &source : records) {
        auto record = RKGlyphInfo::glyphInfoFromGlyphInfo(source);
        if (record->glyph() == 0 && !details.isEmpty()) {
            // A character without a glyph of its own shares the right half of its predecessor's.
            const std::shared_ptr<RKGlyphInfo> &previous = details.last();
            QRectF rect = previous->glyphRect();
            const double half = rect.width() / 2.0;
            rect.setWidth(half);
            previous->setGlyphRect(rect);
            record->setGlyphRect(
                QRectF(rect.x() + half, (rect.y() + record->glyphRect().y()) / 2.0, half, rect.height()));
        }
        record->setCharIndex(record->charIndex() + mCharIndexBase);
        record->setLineNumber(mCurrentLineNumber);
        details.append(record);
    }
    if (!emptyString) {
        auto closing = RKGlyphInfo::glyphInfo();
        closing->setAngle(details.isEmpty() ? 0.0 : details.last()->angle());
        const BezierPath glyphs = info.value(RKBezierPathWithTextKey).value<BezierPath>();
        closing->setGlyphRect(QRectF(Geometry::lastPoint(glyphs), QSizeF(0, 0)));
        closing->setCharIndex(details.isEmpty() ? mCharIndexBase : details.last()->charIndex() + 1);
        closing->setLineNumber(mCurrentLineNumber);
        mCharIndexBase = closing->charIndex();
        details.append(closing);
    }
    return details;
}

void RKTextRenderer::draw()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const double s = fontSize();
    context->saveGraphicsState();
    const std::optional<platform::Color> textColor =
        mTextAttributes ? mTextAttributes->textColor() : std::nullopt;
    const platform::Color color = textColor.value_or(platform::Color::blackColor());
    if (mEditing) {
        drawHighlights();
    } else if (mAngle != 0.0) {
        const QPointF centre = mTextBounds.center();
        context->translate(centre.x(), centre.y());
        context->rotate(mAngle);
        context->translate(-centre.x(), -centre.y());
    }
    const int64_t style = mTextAttributes ? mTextAttributes->textStyle() : 0;
    std::optional<platform::Shadow> shadow;
    if (style & kTextStyleShadow) {
        const QVariantMap entries = mTextAttributes->shadowProperties();
        const QVariant shadowColor = entries.value(kTextShadowColorKey);
        const platform::Color base = shadowColor.metaType() == QMetaType::fromType<platform::Color>()
                                         ? shadowColor.value<platform::Color>()
                                         : platform::Color::blackColor();
        shadow =
            platform::Shadow(QSizeF(entries.value(kTextShadowHorizontalOffsetKey).toFloat(),
                                    entries.value(kTextShadowVerticalOffsetKey).toFloat()),
                             entries.value(kTextShadowBlurkey).toFloat(),
                             base.colorWithAlphaComponent(entries.value(kTextShadowOpacityKey).toFloat()));
    }
    context->clipToRect(mDrawRect);
    const qsizetype lines = std::min(mTextPaths.size(), mBasePaths.size());
    for (qsizetype i = 0; i < lines; ++i) {
        BezierPath glyphs = mTextPaths[i];
        const BezierPath &base = mBasePaths[i];
        context->saveGraphicsState();
        if (shadow)
            context->setShadow(*shadow);
        context->setFillColor(color);
        context->fillPath(glyphs);
        context->restoreGraphicsState();

        if (style & (kTextStyleOutline | kTextStyleOutlineAlternate)) {
            context->setStrokeColor(mTextAttributes->mStrokeColor().value_or(color));
            glyphs.setLineWidth(std::max(0.6f, float(s) / 30.0f));
            context->strokePath(glyphs);
        }
        if (style & (kTextStyleUnderline | kTextStyleStrikeThrough)) {
            context->saveGraphicsState();
            const QRectF ink = inkBounds(glyphs);
            const double left = ink.left() - base.bounds().left();
            const double length = left > 0 ? ink.width() + left : ink.width();
            BezierPath segment = segmentOfBasePath(base, left, length);
            segment.setLineWidth(std::max(1.0f, 0.05f * float(s)));
            if (style & kTextStyleUnderline) {
                context->setStrokeColor(mTextAttributes->mUnderLineColor().value_or(color));
                context->strokePath(segment);
            }
            if (style & kTextStyleStrikeThrough) {
                context->translate(0.0, 0.3f * float(s));
                context->setStrokeColor(mTextAttributes->mStrikeColor().value_or(color));
                context->strokePath(segment);
            }
            context->restoreGraphicsState();
        }
    }
    if (mDrawCursor && mCursorGlyphInfo && mCurrentCursor) {
        BezierPath caret = *mCurrentCursor;
        caret.setLineWidth(1.0);
        context->translate(mCursorGlyphInfo->glyphRect().x(), mCursorGlyphInfo->glyphRect().y());
        context->rotate(qRadiansToDegrees(mCursorGlyphInfo->angle()));
        context->setStrokeColor(platform::Color::blackColor());
        context->strokePath(caret);
    }
    context->restoreGraphicsState();
}

void RKTextRenderer::drawHighlights()
{
    if (!mEditing || !mKeySelectionGlyphInfos || mKeySelectionGlyphInfos->size() != 2)
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const std::shared_ptr<RKGlyphInfo> start = mKeySelectionGlyphInfos->at(0);
    const std::shared_ptr<RKGlyphInfo> end = mKeySelectionGlyphInfos->at(1);
    if (!start || !end)
        return;
    const double s = fontSize();
    const auto rotatedLeft = [](const RKGlyphInfo &info) {
        const QRectF rect = info.glyphRect();
        QTransform rotation;
        rotation.translate(rect.x(), rect.y());
        rotation.rotateRadians(info.angle());
        rotation.translate(-rect.x(), -rect.y());
        return rotation.mapRect(rect).left();
    };
    context->saveGraphicsState();
    context->translate(0.0, 0.3f * float(s));
    context->setStrokeColor(mSelectedTextBackgroundColor.value_or(
        platform::Color::fromQColor(QGuiApplication::palette().color(QPalette::Highlight))));
    for (uint64_t line = start->lineNumber(); line <= end->lineNumber(); ++line) {
        if (line >= uint64_t(mTextPaths.size()) || line >= uint64_t(mBasePaths.size()))
            break;
        const BezierPath &glyphs = mTextPaths[qsizetype(line)];
        const BezierPath &base = mBasePaths[qsizetype(line)];
        const QRectF ink = inkBounds(glyphs);
        double left = ink.left() - base.bounds().left();
        double length = left > 0 ? ink.width() + left : ink.width();
        if (line == end->lineNumber())
            length = rotatedLeft(*end) - base.bounds().left();
        if (line == start->lineNumber())
            left = rotatedLeft(*start) - base.bounds().left();
        BezierPath band = segmentOfBasePath(base, left, length);
        band.setLineWidth(1.25 * s);
        context->strokePath(band);
    }
    context->restoreGraphicsState();
}
