/*
 * Builds a column of labelled controls from a list of description maps and reports changes to a
 * delegate together with the row's id. getViewForControlsWithInfo has addRow create the widgets
 * and fill mRows, then layOut places them from the measured sizes. Typed text passes through
 * filterTypedText on each edit and finishedValue at the end. mRows and mDelegate belong to the
 * latest view, and the handlers hold a bare this: an older view must be cleared with
 * clearLayoutView before the next is built, and the manager must outlive a connected view.
 */
#include "UI/Properties/Panels/RKControlLayoutManager.h"

#include "Platform/Imaging/CIColor.h"
#include "UI/Properties/Panels/RKColorWell.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace {

// A slider moves in this many steps between its ends, for a float value.
constexpr int kSliderSteps = 1000;
// The column's geometry.
constexpr int kViewWidth = 214;
constexpr int kRowStep = 14;
// Labels end at x 69 and controls start at 74. A slider then ends at 153, and its field runs from
// 161 to 208, within the width of 214.
constexpr int kLabelEnd = 69;
constexpr int kControlGap = 5;
constexpr int kFieldGap = 8;
constexpr QSize kSliderSize(79, 12);
constexpr QSize kWellSize(25, 17);
constexpr QSize kFieldSize(47, 19);
constexpr int kLabelPointSize = 10;
constexpr int kFieldPointSize = 11;

// Position 250 in a range of 0 to 10 gives 2.5. The product is already a double, so the division
// loses nothing.
double sliderValue(const QSlider &slider, double minimum, double maximum)
{
    return minimum + (maximum - minimum) * slider.value() / kSliderSteps;
}

// The inverse of sliderValue, rounded to the nearest step and held to the ends: in a range of 0 to
// 10, 2.5 gives 250 and 12 gives 1000. An empty or reversed range gives 0, which avoids dividing
// by zero.
int sliderPosition(double value, double minimum, double maximum)
{
    if (maximum <= minimum)
        return 0;
    return int(std::lround(std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0) * kSliderSteps));
}

// 2.46 becomes 2.5, with a point as the separator, the form finishedValue can read back.
QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

// Colours travel as strings in the form that addRow reads for a row's starting value.
QString colourString(const platform::Color &color)
{
    return platform::CIColor(color.redComponent(), color.greenComponent(), color.blueComponent(),
                             color.alphaComponent())
        .stringRepresentation();
}

} // namespace

// The view is created without a parent, so it belongs to the caller. Empty descriptions give
// nullptr and leave the earlier rows and delegate in place.
QWidget *RKControlLayoutManager::getViewForControlsWithInfo(const QVariantList &descriptions,
                                                            Delegate delegate)
{
    if (descriptions.isEmpty())
        return nullptr;
    mDelegate = std::move(delegate);
    mRows.clear();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("generatedControls"));
    for (const QVariant &description : descriptions)
        addRow(view, description.toMap());
    layOut(view);
    return view;
}

void RKControlLayoutManager::layOut(QWidget *view) const
{
    // Measured from the bottom: the last row first, 14 above the bottom, each next one 14 above the label
    // of the one before; the view grows by each label's height.
    QList<int> bottoms;
    // Two rows with labels 16 high give 3 * 14 + 32 = 74. The last row's bottom lies at 14 and the
    // first row's at 2 * 14 + 16 = 44.
    int height = int(mRows.size() + 1) * kRowStep;
    int labels = 0;
    for (qsizetype k = 0; k < mRows.size(); ++k) {
        const Row &row = mRows.at(mRows.size() - 1 - k);
        // The loop runs from the last row upwards; prepending makes bottoms match the order of
        // mRows.
        bottoms.prepend(int(k + 1) * kRowStep + labels);
        labels += row.label->height();
        height += row.label->height();
    }
    view->setFixedSize(kViewWidth, height);
    // Turns a distance from the bottom into Qt's y, which counts from the top: at height 74, a
    // label 16 high with its bottom at 44 goes to y 14.
    const auto place = [height](QWidget *control, int x, int bottom) {
        control->move(x, height - bottom - control->height());
    };
    for (qsizetype i = 0; i < mRows.size(); ++i) {
        const Row &row = mRows.at(i);
        const int labelHeight = row.label->height();
        const int labelX = kLabelEnd - row.label->width();
        place(row.label, labelX, bottoms.at(i));
        // A row has either a slider or a well, so one of the two is set.
        QWidget *action = row.slider ? static_cast<QWidget *>(row.slider) : row.well;
        const int actionX = labelX + row.label->width() + kControlGap;
        // Centred on the label and then one pixel lower: a slider 12 high beside a label 16 high
        // sits 1 above the label's bottom.
        place(action, actionX, bottoms.at(i) + (labelHeight - action->height()) / 2 - 1);
        if (row.field)
            place(row.field, actionX + action->width() + kFieldGap,
                  bottoms.at(i) + (labelHeight - row.field->height()) / 2);
    }
}

void RKControlLayoutManager::addRow(QWidget *view, const QVariantMap &description)
{
    const QString id = description.value(kControlId).toString();
    auto *label = new QLabel(description.value(kLabelName).toString() + QLatin1Char(':'), view);
    QFont small = label->font();
    small.setPointSize(kLabelPointSize);
    label->setFont(small);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sized to its text.
    label->resize(label->sizeHint());
    Row row{description, label, {}, {}, {}};
    const double minimum = description.value(kMinValue).toDouble();
    const double maximum = description.value(kMaxValue).toDouble();
    // A row of any other type becomes a slider.
    if (description.value(kControlType).toString() == kColorWellType) {
        auto *well = new RKColorWell(view);
        well->setObjectName(id);
        const platform::CIColor color =
            platform::CIColor::colorWithString(description.value(kPropertyValue).toString());
        well->setColor(
            platform::Color::colorWithCalibratedRed(color.red(), color.green(), color.blue(), color.alpha()));
        // The view is the context object, so the connection ends with it.
        QObject::connect(well, &RKColorWell::colorChanged, view, [this, id](const platform::Color &chosen) {
            if (mDelegate)
                mDelegate(colourString(chosen), id);
        });
        well->setFixedSize(kWellSize);
        row.well = well;
    } else {
        auto *slider = new QSlider(Qt::Horizontal, view);
        slider->setObjectName(id);
        slider->setRange(0, kSliderSteps);
        // Set before the handlers are connected, so building the row reports nothing to the
        // delegate.
        slider->setValue(sliderPosition(description.value(kPropertyValue).toDouble(), minimum, maximum));
        slider->setFixedSize(kSliderSize);
        row.slider = slider;
        // Only the presence of the key counts, not its value.
        if (description.contains(kDisplayControl)) {
            auto *field = new QLineEdit(oneDecimal(description.value(kPropertyValue).toDouble()), view);
            field->setObjectName(id + QStringLiteral(".field"));
            field->setAlignment(Qt::AlignCenter);
            QFont fieldFont = field->font();
            fieldFont.setPointSize(kFieldPointSize);
            field->setFont(fieldFont);
            field->setFixedSize(kFieldSize);
            row.field = field;
            // textEdited comes from the user's typing and not from setText, so putting corrected
            // text back does not call this again.
            QObject::connect(field, &QLineEdit::textEdited, field, [field, minimum](const QString &text) {
                const Typed typed = filterTypedText(text, minimum);
                if (typed.text != text)
                    field->setText(typed.text);
                if (typed.corrected)
                    QApplication::beep();
            });
            QObject::connect(field, &QLineEdit::editingFinished, field,
                             [this, field, slider, id, minimum, maximum] {
                                 const double value = finishedValue(field->text(), minimum, maximum);
                                 field->setText(oneDecimal(value));
                                 // Otherwise the slider would report a second value, rounded to
                                 // its steps. In a range of 0 to 3, a typed 0.5 lands on step 167,
                                 // which reads back as 0.501.
                                 const QSignalBlocker blocker(slider);
                                 slider->setValue(sliderPosition(value, minimum, maximum));
                                 if (mDelegate)
                                     mDelegate(float(value), id);
                             });
        }
        QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider, id, minimum, maximum](int) {
            const double value = sliderValue(*slider, minimum, maximum);
            // The field is found through mRows because the row may have none.
            for (const Row &shown : std::as_const(mRows))
                if (shown.slider == slider && shown.field)
                    shown.field->setText(oneDecimal(value));
            if (mDelegate)
                mDelegate(float(value), id);
        });
    }
    mRows.append(row);
}

// Leaves the widgets in place but stops them reporting, so later changes no longer reach the
// manager or its delegate.
void RKControlLayoutManager::clearLayoutView(QWidget *view)
{
    if (!view)
        return;
    for (QLineEdit *field : view->findChildren<QLineEdit *>())
        QObject::disconnect(field, nullptr, nullptr, nullptr);
    for (QSlider *slider : view->findChildren<QSlider *>())
        QObject::disconnect(slider, nullptr, nullptr, nullptr);
    for (RKColorWell *well : view->findChildren<RKColorWell *>())
        QObject::disconnect(well, &RKColorWell::colorChanged, nullptr, nullptr);
}

// The checks run in order, and each of the first three ends the call once it has corrected
// something. The corrected flag makes the caller beep.
RKControlLayoutManager::Typed RKControlLayoutManager::filterTypedText(const QString &text, double minimum)
{
    Typed typed{text, false};
    if (text.isEmpty())
        return typed;
    QString &s = typed.text;
    // A leading plus, or a minus where the row takes negative values.
    int signs = 0;
    if (s.at(0) == u'+' || (s.at(0) == u'-' && minimum < 0))
        signs = 1;
    // Drops one of two leading zeros, after a sign if there is one: 00 becomes 0 and +00 becomes
    // +0.
    if (s.size() > signs + 1 && s.mid(signs, 2) == QLatin1String("00")) {
        s.remove(signs, 1);
        typed.corrected = true;
        return typed;
    }
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const bool sign = i == 0 && signs == 1;
        if (!sign && !c.isDigit() && c != u'.') {
            // A bad first character replaces the whole text with the minimum: -5 becomes 0.0 where
            // the minimum is 0. Further on only that character goes, so 1a2 becomes 12.
            if (i == 0)
                s = oneDecimal(minimum);
            else
                s.remove(i, 1);
            typed.corrected = true;
            return typed;
        }
    }
    // A field holds five characters at the most.
    if (s.size() > 5) {
        // The sign and the point count too: -12.34 becomes -12.3.
        s.chop(1);
        typed.corrected = true;
        return typed;
    }
    const QStringList parts = s.split(u'.');
    if (parts.size() >= 2) {
        QString decimal;
        // Takes the first digit after the point, skipping empty parts: 1.25 becomes 1.2 without a
        // beep, and 1..5 becomes 1.5 with one. A text such as 3. keeps its point so that typing
        // can go on.
        for (int i = 1; i < parts.size() && decimal.isEmpty(); ++i)
            if (!parts.at(i).isEmpty())
                decimal = parts.at(i).left(1);
        s = parts.first() + QLatin1Char('.') + decimal;
        typed.corrected = parts.size() >= 3;
    }
    return typed;
}

// Text that is empty, no number or out of range gives the minimum, not the nearer end: 12 in a
// range of 0 to 10 gives 0.
double RKControlLayoutManager::finishedValue(const QString &text, double minimum, double maximum)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (text.isEmpty() || !ok || value < minimum || value > maximum)
        return minimum;
    return value;
}
