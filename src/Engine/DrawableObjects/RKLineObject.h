#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

#include <optional>

class RKStyle;
class RKStyleStep;

// Line property keys and their attributes in the document XML.
inline const QString kLineTypeKey = QStringLiteral("kLineTypeKey");
inline const QString kLineColorKey = QStringLiteral("kLineColorKey");
inline const QString kLineThicknessKey = QStringLiteral("kLineThicknessKey");

// Line kinds; the same numbers are the tool property and the stored "kLineTypeKey".
enum RKLineType : int32_t {
    kStraightLineType = 0,
    kSharpCorneredLineType = 1,
    kRoundCorneredLineType = 2,
    kCurlyBraceLineType = 3,
    kRoundBraceLineType = 4,
    kSquareBraceLineType = 5,
};

// The base of the line annotations and of every arrow's body: a path drawn only as a stroke (colour,
// width, dash and shadow), through an ordered list of painting steps. The line type is only recorded; the
// class decides the geometry.
class RKLineObject : public RKCommonStyles {
public:
    RKLineObject();
    RKLineObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKLineObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    virtual void initializeStyles();
    void addStyleToList(std::shared_ptr<RKStyleStep> step);
    std::shared_ptr<RKStyle> getStyleObject() const { return mDrawStyle; }
    std::shared_ptr<RKStyle> lineDrawStyle() const { return mDrawStyle; }

    // Every call appends one more stroke on this line, then applies the dictionary's style values.
    virtual void setProperties(const QVariantMap &properties);
    void setLineType(int64_t lineType);
    int64_t lineType() const { return mLineType; }

    platform::BezierPath bezierPath() const override;
    bool setPath(const platform::BezierPath &path) override;
    // A zero width or height becomes 1, so the transform never collapses.
    void setSize(QSizeF size) override;
    virtual void initialLineCreation() {}
    virtual void continueLineCreation() {}

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    QRectF boundsWithoutSelection() const override;
    int64_t objectStyleTags() const override;
    QStringList bindableKeyPaths() const override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent) override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

    // The property dictionary the stored attributes stand for; documents of format "1.0" kept dashed and
    // dotted straight lines as line types 6 and 7.
    static QVariantMap propertiesFromAttributes(const platform::XmlAttributes &attributes,
                                                const QString &formatVersion);

protected:
    std::optional<QVariant> styleValue(const QString &key) const override;
    QString styleDefaultsKey(const QString &key) const override;
    bool setStyleValue(const QVariant &value, const QString &key) override;
    void addStyleValues(QVariantMap &style) const override;
    void restoreStyleValues(const QVariantMap &style) override;
    // Used by the line kinds whose path lies in document coordinates.
    platform::BezierPath storedPath() const { return mLinePath.value_or(platform::BezierPath()); }

private:
    static const RKPropertyTable<RKLineObject> &styleProperties();
    int32_t mLineType = 0;
    std::optional<platform::BezierPath> mLinePath;
    std::shared_ptr<RKStyle> mDrawStyle;
};
