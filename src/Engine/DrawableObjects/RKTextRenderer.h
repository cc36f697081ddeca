#pragma once

#include "Engine/DrawableObjects/RKGlyphInfo.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Text/TextLineLayout.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

class RKTextAttributes;

// Lays annotation text out as glyph outlines along base paths (a straight line per text line, or an arc
// for curved text) inside a box, keeps per-character records while the text is edited, and draws the
// result with outline, decorations, shadow, selection band and caret. Works in the box's coordinates, y up:
// the text starts at the top of the box.
class RKTextRenderer {
public:
    RKTextRenderer() = default;

    QString string() const { return mString; }
    void setString(const QString &string) { mString = string; }
    std::shared_ptr<RKTextAttributes> textAttributes() const { return mTextAttributes; }
    void setTextAttributes(std::shared_ptr<RKTextAttributes> textAttributes)
    {
        mTextAttributes = std::move(textAttributes);
    }
    QRectF maxBounds() const { return mMaxBounds; }
    void setMaxBounds(const QRectF &maxBounds) { mMaxBounds = maxBounds; }
    QRectF bounds() const { return mBounds; }
    void setBounds(const QRectF &bounds) { mBounds = bounds; }
    double angle() const { return mAngle; }
    void setAngle(double angle) { mAngle = angle; }
    bool editing() const { return mEditing; }
    void setEditing(bool editing) { mEditing = editing; }
    bool drawCursor() const { return mDrawCursor; }
    void setDrawCursor(bool drawCursor) { mDrawCursor = drawCursor; }
    std::shared_ptr<RKGlyphInfo> cursorGlyphInfo() const { return mCursorGlyphInfo; }
    void setCursorGlyphInfo(std::shared_ptr<RKGlyphInfo> info) { mCursorGlyphInfo = std::move(info); }
    std::optional<platform::BezierPath> currentCursor() const { return mCurrentCursor; }
    void setCurrentCursor(const std::optional<platform::BezierPath> &cursor) { mCurrentCursor = cursor; }
    // None, or the selection's start and end records.
    std::optional<QList<std::shared_ptr<RKGlyphInfo>>> keySelectionGlyphInfos() const
    {
        return mKeySelectionGlyphInfos;
    }
    void setKeySelectionGlyphInfos(const std::optional<QList<std::shared_ptr<RKGlyphInfo>>> &infos)
    {
        mKeySelectionGlyphInfos = infos;
    }
    std::optional<platform::Color> selectedTextBackgroundColor() const
    {
        return mSelectedTextBackgroundColor;
    }
    void setSelectedTextBackgroundColor(const std::optional<platform::Color> &color)
    {
        mSelectedTextBackgroundColor = color;
    }
    QImage drawingImageCache() const { return mDrawingImageCache; }
    void setDrawingImageCache(const QImage &image) { mDrawingImageCache = image; }

    // Lays the string out top-aligned in the box.
    void render();
    // The same with the block of lines centred vertically when it fits in the box.
    void renderVerticalCenterText();
    // Draws the last layout into the current graphics context; never lays out.
    void draw();
    void drawHighlights();

    QList<platform::BezierPath> basePaths() const { return mBasePaths; }
    QList<platform::BezierPath> textPaths() const { return mTextPaths; }
    QList<std::shared_ptr<RKGlyphInfo>> glyphDetails() const { return mGlyphDetails; }
    QRectF textBounds() const { return mTextBounds; }

private:
    double fontSize() const;
    // The style's font sized so that it measures its point size in model units.
    QFont modelFont() const;
    bool isCurved() const;
    void resetLayout();
    platform::BezierPath firstBasePath() const;
    struct LineStyle {
        QFont font;
        platform::Color color = platform::Color::blackColor();
        uint64_t alignment = 0;
        double lineHeight = 0.0;
    };
    struct LineOutcome {
        qint64 processed = 0;
        QRectF boundsAfterLine; // the text bounds once the line's glyphs are in
        bool wraps = false;     // characters are left over for the next base path
        bool takesLineBreak = false;
    };
    enum class LinePlaceholder { None, Blank, RightAligned };
    // What a layout depends on. A layout is kept with its key and used again while the key is the same:
    // every drawing pass lays out every text, mostly unchanged.
    struct LayoutKey {
        QString string;
        QString fontName;
        double fontSize = 0.0;
        uint64_t fontTrait = 0;
        uint64_t alignment = 0;
        int32_t textType = 0;
        double xRadius = 0.0;
        double yRadius = 0.0;
        double dotsPerInch = 0.0;
        QRectF maxBounds;
        bool editing = false;
        bool verticallyCentred = false;
        bool operator==(const LayoutKey &) const = default;
    };
    struct Layout {
        QList<platform::BezierPath> basePaths;
        QList<platform::BezierPath> textPaths;
        QList<std::shared_ptr<RKGlyphInfo>> glyphDetails;
        QList<Geometry::PlacedGlyph> substitutedGlyphs;
        QRectF textBounds;
        uint64_t charIndexBase = 0;
        uint64_t currentLineNumber = 0;
    };
    LayoutKey layoutKey(bool verticallyCentred) const;
    // Takes the kept layout when its key matches; otherwise false, with the arrays emptied.
    bool reuseLayout(const LayoutKey &key);
    void keepLayout(const LayoutKey &key);
    void renderAligned(bool verticallyCentred);
    void layOutTopAligned();
    void layOutVerticallyCentred();
    LineStyle lineStyle() const;
    // One base path's worth of a line's text, as placed on a base path starting at baseStart.
    struct PlacedLine {
        platform::BezierPath glyphs;
        QRectF glyphBounds;
        QRectF substitutedBounds;
        QList<std::shared_ptr<RKGlyphInfo>> records; // character indices from the placed text's start
        QList<Geometry::PlacedGlyph> substituted;
        qint64 processed = 0;
        bool laidOut = false;
        QPointF baseStart;
        qsizetype start = 0;      // where the wrap starts in its line's text
        qsizetype lookedUpTo = 0; // the last character of the line's text that its break can depend on
    };
    // A line's wraps in order, and the layout that last used them.
    struct PlacedParagraph {
        QList<PlacedLine> lines;
        quint64 generation = 0;
    };
    // Where the wraps of a line that the last layout did not have come from: the wraps of the line it
    // was before an edit, where the edit cannot have changed them, or new ones.
    struct WrapSource {
        const PlacedParagraph *before = nullptr;
        QHash<qsizetype, qsizetype> beforeWrapAt; // the earlier wraps by their start
        qsizetype commonPrefix = 0;               // characters the edit left alone at the start
        qsizetype commonSuffixStart = 0;          // from here on the new text ends as the old one did
        qsizetype shift = 0;                      // the new text's length less the old one's
        qsizetype lastProcessed = 0;              // by the last wrap laid out
    };
    WrapSource wrapSourceFor(const QString &text, qsizetype index, qsizetype count) const;
    static std::optional<PlacedLine> keptWrap(const WrapSource &source, qsizetype start);
    PlacedLine newWrap(const QString &text, qsizetype start, WrapSource &source,
                       const platform::BezierPath &base, const LineStyle &style,
                       const QVariantMap &attributes, double width);
    static PlacedLine movedTo(PlacedLine line, QPointF start);
    // The wrap's placement, kept in the paragraph, moved to the base path (laid out when it is new).
    PlacedLine placedLine(const QString &text, qsizetype start, qsizetype wrap, PlacedParagraph &paragraph,
                          WrapSource &source, const platform::BezierPath &base, const LineStyle &style,
                          const QVariantMap &attributes, double width);
    // Places one base path's worth of the text (the line, or what is left of it after its wraps) and
    // adds its paths, bounds and records.
    LineOutcome layOutLine(const QString &text, qsizetype start, qsizetype wrap, PlacedParagraph &paragraph,
                           WrapSource &source, LinePlaceholder placeholder, const platform::BezierPath &base,
                           const LineStyle &style, const QVariantMap &attributes, double width);
    // The base path of the last line laid out.
    platform::BezierPath prepareTextWithString(const QString &string, const platform::BezierPath &path);
    // The records of one laid-out line as the text's records: a character without a glyph of its own
    // shares its predecessor's, indices count from the text's start, and a closing record marks the end.
    QList<std::shared_ptr<RKGlyphInfo>>
    preprocessedGlyphDetails(const QList<std::shared_ptr<RKGlyphInfo>> &records,
                             const platform::BezierPath &glyphs, bool emptyString);

    QString mString;
    std::shared_ptr<RKTextAttributes> mTextAttributes;
    QRectF mMaxBounds;
    QRectF mBounds;
    QRectF mDrawRect;
    double mAngle = 0.0;
    bool mEditing = false;
    QList<platform::BezierPath> mBasePaths;
    QList<platform::BezierPath> mTextPaths;
    QList<std::shared_ptr<RKGlyphInfo>> mGlyphDetails;
    QRectF mTextBounds;
    std::shared_ptr<RKGlyphInfo> mCursorGlyphInfo;
    std::optional<platform::BezierPath> mCurrentCursor;
    std::optional<QList<std::shared_ptr<RKGlyphInfo>>> mKeySelectionGlyphInfos;
    std::optional<platform::Color> mSelectedTextBackgroundColor;
    uint64_t mCharIndexBase = 0;
    uint64_t mCurrentLineNumber = 0;
    bool mDrawCursor = false;
    bool mAutoDrawSpecialCharacters = false;
    QImage mDrawingImageCache;
    QList<Geometry::PlacedGlyph> mSubstitutedGlyphs;
    std::optional<std::pair<LayoutKey, Layout>> mKeptLayout;
    // The lines of the last layout by their text, for the next one.
    QHash<QString, PlacedParagraph> mPlacedParagraphs;
    // The last layout's lines in order, so that an edited line finds what it was.
    QList<QString> mPlacedParagraphOrder;
    QString mPlacedLinesKey;
    quint64 mLayoutGeneration = 0;
};
