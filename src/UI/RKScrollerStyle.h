#pragma once

#include <QProxyStyle>

// The arrow placement of the drawn scrollers: both arrows together at the far end (the default), or one at
// each end when the setting "AppleScrollBarVariant" is "Single". Arrows are 16 points long, bars 15 thick.
class RKScrollerStyle : public QProxyStyle {
    Q_OBJECT

public:
    static inline const QString kScrollBarVariantKey = QStringLiteral("AppleScrollBarVariant");
    static inline const QString kSeparateArrows = QStringLiteral("Single");
    static constexpr int kArrowLength = 16;
    static constexpr int kThickness = 15;

    RKScrollerStyle();

    // Read from the user defaults at every call, as the scrollers ask at every drawing.
    static bool separateArrows();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &point, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
