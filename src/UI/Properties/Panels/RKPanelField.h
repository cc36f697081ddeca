#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <utility>

// One row of a panel's field table: the style key it edits, the control that shows it and the rules of
// that control. A panel is its table; the view, the refresh, the writes and the enabling all come from it.
struct RKPanelField {
    enum class Control {
        KindMatrix, // a row of image buttons, one per kind; the value is the chosen tag
        Slider,     // a whole number with its unit shown beside it
        ColorWell,
        PopUp, // titled choices; the value is the chosen tag
        CheckBox,
        Button, // an action, not a value: a click writes true under its key, which the panel acts on
    };

    QString key;
    Control control = Control::Slider;
    QString title;
    // Kind matrix: (tag, image name); pop-up: (tag, title).
    QList<std::pair<int, QString>> choices;
    // Kind matrix: cells per row, in as many rows as it takes (0: all in one row).
    int columns = 0;
    // Kind matrix: the chosen cell shows the picture named with this after its own, where there is one.
    QString chosenImageSuffix;
    // Kind matrix: cells that draw their kind's preview on a plate above their title (the panel gives
    // the previews and titles).
    bool thumbnailCells = false;
    int minimum = 0;
    int maximum = 0;
    // A slider's value is its whole-number position times this step (0.01 for a fraction in hundredths).
    double step = 1.0;
    // The localisation key of the unit a slider's value is shown with ("PIXEL"); empty for none.
    QString unitKey;
    // Enabled only while the value of this key is on (the shadow's customise button follows the shadow).
    QString enabledByKey;
    // Shown only while the value of this key is one of these (a fill's colours follow its style).
    QString shownByKey;
    QList<int> shownForValues;
    // Shown only while the view's section mask has one of these bits (none: always).
    qint64 sections = 0;
    // Bound to the selected object's property of the same index; false for controls the object lacks.
    bool bindable = true;
    // A slider's value in a text of the panel's own, in place of the number and its unit.
    std::function<QString(double)> valueText;
    // A check box that can show several objects that differ (the mixed state): a refresh leaves it as it
    // is while the style holds no value for it.
    bool allowsMixed = false;
    // A pop-up that names the object's kind: a selected object keeps it, so the pop-up is disabled while
    // the object is shown (as a kind matrix keeps only its chosen cell).
    bool keptBySelection = false;

    static RKPanelField make(const QString &key, Control control, const QString &title)
    {
        RKPanelField field;
        field.key = key;
        field.control = control;
        field.title = title;
        return field;
    }
};
