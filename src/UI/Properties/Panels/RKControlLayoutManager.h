#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QLabel;
class QLineEdit;
class QSlider;
class QWidget;
class RKColorWell;

// Builds a column of parameter controls from control descriptions: per parameter a label, a slider or a
// colour well and, where asked, a numeric field that mirrors the slider and takes typed values. Every
// change reaches the delegate as one call with the new value and the parameter's identifier.
class RKControlLayoutManager {
public:
    static inline const QString kLabelName = QStringLiteral("LabelName");
    static inline const QString kControlType = QStringLiteral("ControlType");
    static inline const QString kDisplayControl = QStringLiteral("DisplayControl");
    static inline const QString kPropertyValue = QStringLiteral("PropertyValue");
    static inline const QString kMinValue = QStringLiteral("MinValue");
    static inline const QString kMaxValue = QStringLiteral("MaxValue");
    static inline const QString kControlId = QStringLiteral("ControlId");
    static inline const QString kColorWellType = QStringLiteral("NSColorWell");
    // A slider's number as a float; a colour as its colour string.
    using Delegate = std::function<void(const QVariant &value, const QString &controlId)>;

    // A new view with one row per description, top to bottom in their order; null for none. The view is 214
    // wide; each row's label ends at x 69, its 79 x 12 slider or 25 x 17 well stands 5 after it and its
    // 47 x 19 field 8 after that; rows are 14 apart.
    QWidget *getViewForControlsWithInfo(const QVariantList &descriptions, Delegate delegate);
    // The view's numeric fields stop reporting: called before the view is thrown away.
    void clearLayoutView(QWidget *view);

    // What typing left in a numeric field: the corrected text, and whether a correction was made (which
    // beeps). minimum is the row's smallest value; a text that starts wrong becomes it.
    struct Typed {
        QString text;
        bool corrected = false;
    };
    static Typed filterTypedText(const QString &text, double minimum);
    // The value a finished edit stands for: the typed number, or the minimum when empty or outside.
    static double finishedValue(const QString &text, double minimum, double maximum);

private:
    struct Row {
        QVariantMap description;
        QPointer<QLabel> label;
        QPointer<QSlider> slider;
        QPointer<RKColorWell> well;
        QPointer<QLineEdit> field;
    };
    void addRow(QWidget *view, const QVariantMap &description);
    // Each row at its place, the last one lowest, and the view as tall as its rows.
    void layOut(QWidget *view) const;

    QList<Row> mRows;
    Delegate mDelegate;
};
