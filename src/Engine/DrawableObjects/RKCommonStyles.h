#pragma once

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKPropertyTable.h"
#include "Platform/Graphics/Color.h"

#include <optional>

namespace platform {
class BitmapContext;
}

// Style property keys shared with the property panels, the in-app pasteboard and the tool defaults.
inline const QString kStyleKey = QStringLiteral("kStyleKey");
inline const QString kFillStyleKey = QStringLiteral("kFillStyleKey");
inline const QString kFirstColorKey = QStringLiteral("kFirstColorKey");
inline const QString kSecondColorKey = QStringLiteral("kSecondColorKey");
inline const QString kSolidColorKey = QStringLiteral("kSolidColorKey");
inline const QString kStrokeColorKey = QStringLiteral("kStrokeColorKey");
inline const QString kColorMixtureRatioKey = QStringLiteral("kColorMixtureRatioKey");
inline const QString kCommonStyle_Angle = QStringLiteral("CommonStyle_Angle");
inline const QString kStrokeKey = QStringLiteral("kStrokeKey");
inline const QString kStrokeWidthKey = QStringLiteral("kStrokeWidthKey");
inline const QString kStrokeStyleKey = QStringLiteral("kStrokeStyleKey");
inline const QString kShadowKey = QStringLiteral("kShadowKey");
inline const QString kShadowColorKey = QStringLiteral("kShadowColorKey");
inline const QString kShadowBlurkey = QStringLiteral("kShadowBlurkey");
inline const QString kShadowHorizontalOffsetKey = QStringLiteral("kShadowHorizontalOffsetKey");
inline const QString kShadowVerticalOffsetKey = QStringLiteral("kShadowVerticalOffsetKey");
inline const QString kShadowOpacityKey = QStringLiteral("kShadowOpacityKey");
inline const QString kFillImageKey = QStringLiteral("FillImageKey");

// How the inside is painted (the stored fill style); any other number paints nothing.
enum RKFillStyle : int64_t {
    kRadialGradientFill = 0,
    kLinearGradientFill = 1,
    kSolidFill = 2,
    kSolidFillAlternate = 3,
    kImageFill = 5,
};
// How the outline is drawn (the stored stroke style).
enum RKStrokeStyle : int64_t {
    kSolidStroke = 0,
    kDashedStroke = 1,
    kDottedStroke = 2,
};

// The common style attributes of the document XML.
inline const QString kCommonStyle_Style = QStringLiteral("CommonStyle_Style");
inline const QString kCommonStyle_FillStyle = QStringLiteral("CommonStyle_FillStyle");
inline const QString kCommonStyle_StartlColor = QStringLiteral("CommonStyle_StartlColor");
inline const QString kCommonStyle_EndColor = QStringLiteral("CommonStyle_EndColor");
inline const QString kCommonStyle_FillColor = QStringLiteral("CommonStyle_FillColor");
inline const QString kCommonStyle_ColorStop = QStringLiteral("CommonStyle_ColorStop");
inline const QString kCommonStyle_Stroke = QStringLiteral("CommonStyle_Stroke");
inline const QString kCommonStyle_Width = QStringLiteral("CommonStyle_Width");
inline const QString kCommonStyle_IsShadowSet = QStringLiteral("CommonStyle_IsShadowSet");
inline const QString kCommonStyle_ShadowElement = QStringLiteral("CommonStyle_ShadowElement");
inline const QString kCommonStyle_Shadow_Color = QStringLiteral("CommonStyle_Shadow_Color");
inline const QString kCommonStyle_Shadow_BlurRadius = QStringLiteral("CommonStyle_Shadow_BlurRadius");
inline const QString kCommonStyle_Shadow_HorizontalOffset =
    QStringLiteral("CommonStyle_Shadow_HorizontalOffset");
inline const QString kCommonStyle_Shadow_VerticalOffset = QStringLiteral("CommonStyle_Shadow_VerticalOffset");
inline const QString kCommonStyle_Shadow_Opacity = QStringLiteral("CommonStyle_Shadow_Opacity");

// The base of annotations painted with a fill, a stroke and a shadow. It holds the style values (the
// painting steps read them as their host), an undoable setter for each, the shadow drawing, the
// pixel-exact hit test of the body and the XML form of the shadow.
class RKCommonStyles : public RKDrawableObject {
public:
    RKCommonStyles();
    RKCommonStyles(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    int64_t style() const { return mStyle; }
    void setStyle(int64_t style);
    int64_t fillStyle() const { return mFillStyle; }
    void setFillStyle(int64_t fillStyle);
    std::optional<platform::Color> fillColor() const { return mFillColor; }
    void setFillColor(std::optional<platform::Color> color);
    std::optional<platform::Color> startColor() const { return mStartColor; }
    void setStartColor(std::optional<platform::Color> color);
    std::optional<platform::Color> endColor() const { return mEndColor; }
    void setEndColor(std::optional<platform::Color> color);
    double colorStopValue() const { return mColorStop; }
    void setColorStopValue(double colorStop);
    // Carried through properties and XML; drawing does not use it.
    double objectAngle() const { return mAngle; }
    void setObjectAngle(double angle) { mAngle = angle; }
    bool strokeCheck() const { return mStroke; }
    void setStrokeCheck(bool stroke);
    double strokeWidth() const { return mWidth; }
    // Virtual so that undo reaches what a subclass derives from the width and style.
    virtual void setStrokeWidth(double width);
    std::optional<platform::Color> strokeColor() const { return mStrokeColor; }
    void setStrokeColor(std::optional<platform::Color> color);
    int64_t strokeStyle() const { return mStrokeStyle; }
    virtual void setStrokeStyle(int64_t strokeStyle);
    // The shadow values are virtual so that an object can hand its shadow to a part that draws it.
    virtual bool shadowCheck() const { return mIsShadowSet; }
    virtual void setShadowCheck(bool shadow);
    virtual std::optional<platform::Color> shadowColor() const { return mShadowColor; }
    virtual void setShadowColor(std::optional<platform::Color> color);
    virtual double shadowOpacity() const { return mShadowOpacity; }
    virtual void setShadowOpacity(double opacity);
    virtual double shadowBlurRadius() const { return mBlurRadius; }
    virtual void setShadowBlurRadius(double radius);
    virtual double horizontalOffset() const { return mHorizontalOffset; }
    virtual void setHorizontalOffset(double offset);
    virtual double verticalOffset() const { return mVerticalOffset; }
    virtual void setVerticalOffset(double offset);
    virtual QSizeF shadowOffset() const { return {mHorizontalOffset, mVerticalOffset}; }
    // The picture of an image fill; none in the base.
    virtual QImage getImage() const { return {}; }

    // Responses to the font and colour panels; nothing here.
    virtual void changeFont(const QVariant &) {}
    virtual void changeColor(const platform::Color &) {}

    void fillBasicProperties(QVariantMap &properties) const override;
    void fillShadowProperties(QVariantMap &properties) const;
    void addBasicProperties(const QVariantMap &properties) override;
    // Numbers and number strings alike; a missing entry clears that value. The shadow switch stays.
    virtual void setShadowProperties(const QVariantMap &properties);
    // Key-value access to the style, from the property tables of the class and its bases. A set by key
    // (what a property panel does) is one undo step that puts the whole style back as it was.
    QStringList bindableKeyPaths() const override;
    // A path binds under its property's key in the style dictionaries.
    QString bindingKeyForKeyPath(const QString &keyPath) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    // The whole style: every value of the property tables, by key.
    QVariantMap styleValues() const;

    // Makes the current shadow of the context from the shadow values, scaled by the zoom factor.
    void drawShadowToPath(platform::GraphicsContext &context) const;
    QSizeF extraSpaceNeededForShadow() const;
    QRectF addExtraShadowSpaceOccupiedForBounds(const QRectF &bounds) const;

    // Pixel-exact hit tests of the body against what drawContentForHitBitmap draws.
    bool pointHitsPath(QPointF point) const override;
    bool rectHitsPath(const QRectF &rect) const;
    // A grey bitmap of the rectangle with the body drawn black on white; null when none can be made.
    std::shared_ptr<platform::BitmapContext> pathBitmapInRect(const QRectF &rect) const;
    virtual void drawContentForHitBitmap(platform::GraphicsContext &context) const;

    void writeShadowProperty(RKXmlWriter &writer) const;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void setShadowAttributes(const platform::XmlAttributes &attributes);

    // Stored values as the document XML writes them.
    static QString colorString(const std::optional<platform::Color> &color);
    static std::optional<platform::Color> colorFromVariant(const QVariant &value);
    // The colour of a colour-string attribute; transparent black when the attribute is missing.
    static platform::Color colorFromAttribute(const platform::XmlAttributes &attributes, const QString &name);
    static QVariant variantFromColor(const std::optional<platform::Color> &color);
    // A number of a style dictionary, stored as a number or as number text.
    static double numberFromVariant(const QVariant &value);
    // The shadow element as every kind writes it, and its values under the shadow keys as read back.
    static void writeShadowElement(RKXmlWriter &writer, const std::optional<platform::Color> &color,
                                   double blurRadius, double horizontalOffset, double verticalOffset,
                                   double opacity);
    static QVariantMap shadowPropertiesFromAttributes(const platform::XmlAttributes &attributes);

protected:
    // A class with style properties of its own answers them from its table and asks its base for the rest.
    virtual std::optional<QVariant> styleValue(const QString &key) const;
    // The style values by table key, as the stored properties write them.
    RKStoredProperties::ValueOf styleValueOf() const;
    // The style dictionaries' key of a property, from the class's table or its base's; empty when none.
    virtual QString styleDefaultsKey(const QString &key) const;
    virtual bool setStyleValue(const QVariant &value, const QString &key);
    virtual void addStyleValues(QVariantMap &style) const;
    // The class's own properties first, then the base's: a base value that a subclass setter derives
    // anew is put back after it.
    virtual void restoreStyleValues(const QVariantMap &style);

private:
    static const RKPropertyTable<RKCommonStyles> &styleProperties();
    // Puts the style back as one undo step, whose own undo puts back the style it replaced.
    void restoreStyle(const QVariantMap &style);

    template <class T>
    void change(T &field, const T &value, void (RKCommonStyles::*setter)(T), bool canShrink,
                const QString &key);
    void changeColorField(std::optional<platform::Color> &field, const std::optional<platform::Color> &value,
                          void (RKCommonStyles::*setter)(std::optional<platform::Color>), const QString &key);

    int64_t mStyle = 0;
    int64_t mFillStyle = 0;
    std::optional<platform::Color> mFillColor;
    std::optional<platform::Color> mStartColor;
    std::optional<platform::Color> mEndColor;
    double mColorStop = 0.0;
    double mAngle = 0.0;
    bool mStroke = false;
    double mWidth = 0.0;
    std::optional<platform::Color> mStrokeColor;
    int64_t mStrokeStyle = 0;
    bool mIsShadowSet = false;
    std::optional<platform::Color> mShadowColor;
    double mShadowOpacity = 0.0;
    double mBlurRadius = 0.0;
    double mHorizontalOffset = 0.0;
    double mVerticalOffset = 0.0;
};
