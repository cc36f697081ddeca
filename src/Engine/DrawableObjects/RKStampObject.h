#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"

class CSVGTemplate;

// Stamp keys of property dictionaries and of the document XML.
inline const QString kStampTypeKey = QStringLiteral("kStampTypeKey");
inline const QString kStampColorKey = QStringLiteral("kStampColorKey");
inline const QString kStampTemplateName = QStringLiteral("StampTemplateName");
inline const QString kStampTemplate = QStringLiteral("StampTemplate");

// A rubber-stamp label: SVG art stretched over the stamp's rectangle, turned with it and recoloured as a
// whole with the stamp colour (the fill colour). Its geometry is the common one of the unit square.
class RKStampObject : public RKCommonStyles {
public:
    RKStampObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKStampObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // The art's name of a stamp type and its width at 27 high, before scaling to the canvas.
    static QString templateNameForType(int32_t type);
    static double baseWidthForType(int32_t type);
    // The art of the name from the application's resources; none when there is none.
    static std::shared_ptr<CSVGTemplate> templateNamed(const QString &name);

    void setProperties(const QVariantMap &properties);
    std::shared_ptr<CSVGTemplate> stampTemplate() const { return mTemplate; }
    void setTemplate(std::shared_ptr<CSVGTemplate> stampTemplate);
    QString templateName() const { return mTemplateName; }
    void setTemplateName(const QString &name) { mTemplateName = name; }
    int32_t stampType() const { return mStampType; }
    void setStampType(int32_t type);

    platform::BezierPath bezierPath() const override { return mPath; }
    bool setPath(const platform::BezierPath &path) override;
    void rotateByAngle(double angle) override;

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    bool pointHitsPath(QPointF point) const override;
    QRectF boundsWithoutSelection() const override;
    QRectF bounds() const override;
    int64_t objectStyleTags() const override { return 256; }
    QStringList bindableKeyPaths() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent) override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

protected:
    QString styleDefaultsKey(const QString &key) const override;

private:
    static const RKPropertyTable<RKStampObject> &styleProperties();

    // The art follows the stamp's colour and angle whenever they changed (a panel sets the colour through
    // the common style setter).
    void syncTemplate();

    std::shared_ptr<CSVGTemplate> mTemplate;
    int32_t mStampType = 0;
    platform::BezierPath mPath;
    QString mTemplateName;
    std::optional<platform::Color> mTemplateColor;
};

Q_DECLARE_METATYPE(std::shared_ptr<CSVGTemplate>)
