/*
 * Builds one form row per field and keeps the controls in step with a style map. A user's change
 * goes out through mWrite with the field's key; values come in through refresh, which blocks the
 * controls' signals so that nothing is written back, then settles which rows are visible and
 * enabled from the same map. lockKinds records its locks in two members that setControlsEnabled
 * honours on every later pass. releaseKinds only clears those members, so a refresh or
 * setControlsEnabled must follow it before the controls come back.
 */
#include "UI/Properties/Panels/RKPanelView.h"

#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Foundation/Localization.h"
#include "UI/Properties/Panels/RKColorWell.h"
#include "UI/Properties/Panels/RKShadowButton.h"
#include "UI/RKButtonCell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {

// An invalid value, as for a key the style lacks, counts as off; 0.5 counts as on.
bool isOn(const QVariant &value)
{
    return value.toDouble() != 0.0 || value.toBool();
}

} // namespace

RKPanelView::RKPanelView(const QList<RKPanelField> &fields, Write write, QWidget *parent)
    : QWidget(parent), mFields(fields), mWrite(std::move(write))
{
    // Installed before the loop, because addField takes the form back through layout().
    auto *layout = new QFormLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The palette's column is narrow: a row too wide for its title beside it puts the title above.
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (const RKPanelField &field : mFields)
        addField(field);
}

// The field's own text wins over number and unit. QString::number keeps six significant digits, so
// position 3 at step 0.1, held as 0.30000000000000004, reads "0.3".
QString RKPanelView::unitText(const RKPanelField &field, const QVariant &value) const
{
    if (field.valueText)
        return field.valueText(value.toDouble());
    // The stored number as it is: a bound object's fractional width shows its fraction.
    const QString number = QString::number(value.toDouble());
    return field.unitKey.isEmpty() ? number : number + QLatin1Char(' ') + platform::localized(field.unitKey);
}

// Keys must be unique within the table: a repeated one would replace the earlier control in the
// maps, and refresh would no longer reach it.
void RKPanelView::addField(const RKPanelField &field)
{
    auto *form = static_cast<QFormLayout *>(layout());
    QWidget *control = nullptr;
    switch (field.control) {
    case RKPanelField::Control::KindMatrix: {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *grid = field.columns > 0 ? new QGridLayout : nullptr;
        if (grid)
            rowLayout->addLayout(grid);
        auto *group = new QButtonGroup(row);
        group->setExclusive(true);
        for (const auto &[tag, image] : field.choices) {
            auto *cell = field.thumbnailCells ? new RKButtonCellButton(row) : new QToolButton(row);
            cell->setCheckable(true);
            cell->setObjectName(image);
            cell->setToolTip(image);
            const QImage picture = GetCGImageNamed(image);
            // Without a picture the cell gets no icon but still joins the group, so its kind can
            // be chosen.
            if (!picture.isNull()) {
                QIcon icon(QPixmap::fromImage(picture));
                if (const QImage chosen = GetCGImageNamed(image + field.chosenImageSuffix);
                    !field.chosenImageSuffix.isEmpty() && !chosen.isNull())
                    icon.addPixmap(QPixmap::fromImage(chosen), QIcon::Normal, QIcon::On);
                cell->setIcon(icon);
                cell->setIconSize(picture.size());
            }
            group->addButton(cell, tag);
            // The cell is already in the group, so its index is the size less one: with 3 columns
            // the fifth cell has index 4 and lands in row 1, column 1.
            if (grid)
                grid->addWidget(cell, (group->buttons().size() - 1) / field.columns,
                                (group->buttons().size() - 1) % field.columns);
            else
                rowLayout->addWidget(cell);
        }
        rowLayout->addStretch();
        connect(group, &QButtonGroup::idClicked, this,
                [this, key = field.key](int tag) { mWrite(key, tag); });
        mGroups.insert(field.key, group);
        control = row;
        break;
    }
    case RKPanelField::Control::Slider: {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *slider = new QSlider(Qt::Horizontal, row);
        // Set before valueChanged is connected: a minimum of 1 moves the new slider from 0 to 1,
        // which would otherwise be written as a user's change.
        slider->setRange(field.minimum, field.maximum);
        auto *label = new QLabel(row);
        label->setObjectName(field.key + QStringLiteral(".value"));
        label->setMinimumWidth(60);
        rowLayout->addWidget(slider);
        rowLayout->addWidget(label);
        // The keyboard and the wheel change the value without these two signals, so their writes
        // come outside a drag.
        connect(slider, &QSlider::sliderPressed, this, &RKPanelView::dragStarted);
        connect(slider, &QSlider::sliderReleased, this, &RKPanelView::dragEnded);
        connect(slider, &QSlider::valueChanged, this, [this, field, label](int position) {
            // A moved slider shows whole numbers, or whole steps of a fraction.
            const QVariant value = field.step == 1.0 ? QVariant(position) : QVariant(position * field.step);
            label->setText(unitText(field, value));
            mWrite(field.key, value);
        });
        mValueLabels.insert(field.key, label);
        // The row itself is stored under the plain key below, so the slider needs its own; refresh
        // and showMixed look it up by this suffix.
        mControls.insert(field.key + QStringLiteral(".slider"), slider);
        control = row;
        break;
    }
    case RKPanelField::Control::ColorWell: {
        auto *well = new RKColorWell(this);
        connect(well, &RKColorWell::colorChanged, this,
                [this, key = field.key](const platform::Color &color) {
                    mWrite(key, QVariant::fromValue(color));
                });
        control = well;
        break;
    }
    case RKPanelField::Control::PopUp: {
        auto *popUp = new QComboBox(this);
        for (const auto &[tag, title] : field.choices)
            popUp->addItem(title, tag);
        // activated comes only from a user's choice. The item's tag is written, not its index:
        // with tags 5 and 9 the second item writes 9.
        connect(popUp, &QComboBox::activated, this,
                [this, popUp, key = field.key](int index) { mWrite(key, popUp->itemData(index).toInt()); });
        control = popUp;
        break;
    }
    case RKPanelField::Control::CheckBox: {
        auto *box = new QCheckBox(field.title, this);
        // A click on a half-on box turns it on, and it cannot be half on again until it is shown mixed.
        connect(box, &QCheckBox::stateChanged, this, [this, box, key = field.key](int state) {
            if (state == Qt::PartiallyChecked)
                return;
            box->setTristate(false);
            mWrite(key, state == Qt::Checked);
        });
        control = box;
        break;
    }
    case RKPanelField::Control::Button: {
        // A title that is a localisation key shows its text.
        auto *button = new RKShadowButton(platform::localized(field.title), this);
        connect(button, &QPushButton::clicked, this, [this, key = field.key] { mWrite(key, true); });
        control = button;
        break;
    }
    }
    control->setObjectName(field.key);
    mControls.insert(field.key, control);
    // These two carry their title on the control itself, so their row gets no label.
    const bool titled =
        field.control != RKPanelField::Control::CheckBox && field.control != RKPanelField::Control::Button;
    form->addRow(titled ? field.title : QString(), control);
}

void RKPanelView::refresh(const QVariantMap &style)
{
    for (const RKPanelField &field : std::as_const(mFields)) {
        if (field.allowsMixed && !style.contains(field.key))
            continue;
        const QVariant value = style.value(field.key);
        QWidget *control = mControls.value(field.key);
        // Blocking a row does not block its children or the button group, so the matrix and the
        // slider take further blockers below.
        const QSignalBlocker blocker(control);
        switch (field.control) {
        case RKPanelField::Control::KindMatrix: {
            QButtonGroup *group = mGroups.value(field.key);
            const QSignalBlocker groupBlocker(group);
            // A missing value converts to 0 and so chooses the cell with tag 0, if there is one.
            if (QAbstractButton *cell = group->button(value.toInt())) {
                cell->setChecked(true);
            } else if (group->checkedButton()) {
                // A kind without a cell: none is shown chosen.
                group->setExclusive(false);
                // An exclusive group does not let its checked button be unchecked, hence the
                // switch around this call.
                group->checkedButton()->setChecked(false);
                group->setExclusive(true);
            }
            break;
        }
        case RKPanelField::Control::Slider: {
            auto *slider = static_cast<QSlider *>(mControls.value(field.key + QStringLiteral(".slider")));
            const QSignalBlocker sliderBlocker(slider);
            // Rounding matters for fractions: 0.29 / 0.01 comes out just under 29, and a plain
            // int() would put the slider at 28.
            slider->setValue(field.step == 1.0 ? int(value.toDouble())
                                               : int(std::lround(value.toDouble() / field.step)));
            // Set here because the blocked valueChanged cannot do it, and from the value, not the
            // position: 80 on a slider ending at 50 leaves the handle at 50 but reads 80.
            mValueLabels.value(field.key)->setText(unitText(field, value));
            break;
        }
        case RKPanelField::Control::ColorWell:
            if (value.canConvert<platform::Color>())
                static_cast<RKColorWell *>(control)->setColor(value.value<platform::Color>());
            break;
        case RKPanelField::Control::PopUp: {
            auto *popUp = static_cast<QComboBox *>(control);
            // findData gives -1 for a tag the pop-up lacks, which leaves nothing chosen.
            popUp->setCurrentIndex(popUp->findData(value.toInt()));
            break;
        }
        case RKPanelField::Control::CheckBox:
            static_cast<QCheckBox *>(control)->setTristate(false);
            static_cast<QCheckBox *>(control)->setCheckState(isOn(value) ? Qt::Checked : Qt::Unchecked);
            break;
        case RKPanelField::Control::Button:
            break;
        }
    }
    updateRowVisibility(style);
    setControlsEnabled(isEnabled(), style);
}

void RKPanelView::updateRowVisibility(const QVariantMap &style)
{
    // Kept so that setSections can judge the rows again without being given a style.
    mShownStyle = style;
    // Rows that belong to another choice (a fill's colours) or another section leave the panel.
    auto *form = static_cast<QFormLayout *>(layout());
    for (const RKPanelField &field : std::as_const(mFields)) {
        if (field.shownByKey.isEmpty() && field.sections == 0)
            continue;
        const bool chosen = field.shownByKey.isEmpty() ||
                            field.shownForValues.contains(style.value(field.shownByKey).toInt());
        // The mask starts at 0, so rows with section bits stay hidden until setSections. Bits 6
        // match a mask of 4 but not a mask of 1.
        const bool inSection = field.sections == 0 || (mSections & field.sections) != 0;
        form->setRowVisible(mControls.value(field.key), chosen && inSection);
    }
}

void RKPanelView::setSections(qint64 sections)
{
    mSections = sections;
    updateRowVisibility(mShownStyle);
}

void RKPanelView::showMixed(const QString &key)
{
    // The widget found under the key decides the look; a matrix, a colour well or an unknown key
    // is left as it is.
    if (auto *slider = qobject_cast<QSlider *>(mControls.value(key + QStringLiteral(".slider")))) {
        // Without this the placeholder position would be written to the style as a real value.
        const QSignalBlocker blocker(slider);
        slider->setValue(1);
        mValueLabels.value(key)->setText(QStringLiteral("--"));
    } else if (auto *popUp = qobject_cast<QComboBox *>(mControls.value(key))) {
        const QSignalBlocker blocker(popUp);
        popUp->setCurrentIndex(-1);
    } else if (auto *box = qobject_cast<QCheckBox *>(mControls.value(key))) {
        const QSignalBlocker blocker(box);
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
}

void RKPanelView::setControlsEnabled(bool enabled, const QVariantMap &style)
{
    for (const RKPanelField &field : std::as_const(mFields)) {
        bool on = enabled;
        if (on && !field.enabledByKey.isEmpty())
            on = isOn(style.value(field.enabledByKey));
        on = on && !mKeptPopUps.contains(field.key);
        // Cells that lockKinds switched off one by one would stay off when their row is enabled
        // again, so the loop below sets each cell as well.
        mControls.value(field.key)->setEnabled(on);
        // The cells come back with their row, but for the kind a selected object keeps: a refresh while it
        // is selected (another fill chosen for it, an undo) leaves its kind the one to choose.
        if (QButtonGroup *group = mGroups.value(field.key)) {
            const auto kept = mKeptKinds.constFind(field.key);
            for (QAbstractButton *cell : group->buttons())
                cell->setEnabled(on && (kept == mKeptKinds.cend() || group->id(cell) == *kept));
        }
    }
}

void RKPanelView::lockKinds(const QVariantMap &style)
{
    for (const RKPanelField &field : std::as_const(mFields)) {
        if (field.control == RKPanelField::Control::PopUp && field.keptBySelection) {
            mKeptPopUps.insert(field.key);
            mControls.value(field.key)->setEnabled(false);
        }
    }
    for (auto it = mGroups.cbegin(); it != mGroups.cend(); ++it) {
        // A value with no matching cell disables the whole matrix, since no id equals it.
        const int chosen = style.value(it.key()).toInt();
        mKeptKinds.insert(it.key(), chosen);
        for (QAbstractButton *cell : it.value()->buttons())
            cell->setEnabled(it.value()->id(cell) == chosen);
    }
}
