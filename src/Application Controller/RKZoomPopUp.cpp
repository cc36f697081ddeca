/*
 * Keeps the items of a combo box in step with the editor's zoom. Items are known by tag rather
 * than by row, since the extra item shifts the rows: a step's tag is its position in the editor's
 * list of zoom values. setMenu() rebuilds the whole list, so callers select an item again
 * afterwards. A choice by the user arrives in zoomRatio(), a typed or given text in changeZoom(),
 * and both pass the tag on to the editor if one is set. Selections made by the code run under a
 * signal blocker.
 */
#include "Application Controller/RKZoomPopUp.h"

#include "Platform/Foundation/Localization.h"
#include "UI/Editor/RKEditorViewController.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace {

// addItem() stores its user data under Qt::UserRole, so this role has to stay equal to it for the
// tags set in setMenu() to be found.
constexpr int kTagRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;

QString decimalSeparator()
{
    // A lookup that gives back the key itself counts as "no translation", and a plain point is
    // used.
    const QString separator = platform::localized(QStringLiteral("DecimalSeperator"));
    return separator == QLatin1String("DecimalSeperator") ? QStringLiteral(".") : separator;
}

QIcon checkMark()
{
    QPixmap pixmap(12, 12);
    // A new QPixmap holds undefined pixels, so it is cleared before the tick is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6));
    painter.drawPolyline(QPolygonF({QPointF(2, 6.5), QPointF(5, 9.5), QPointF(10, 2.5)}));
    return QIcon(pixmap);
}

// The integer a title starts with ("37,5%" gives 37).
int integerValue(const QString &text)
{
    int value = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

} // namespace

RKZoomPopUp::RKZoomPopUp(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("zoomPopUp"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMenu(pristineMenu(), false);
    // Tag 6 is the seventh step, because the tags count from 0. With fewer steps indexOfTag()
    // gives -1 and nothing is selected.
    setCurrentIndex(indexOfTag(6));
    // activated comes from the user's choice, not from setCurrentIndex(), and also when the chosen
    // item is already current.
    connect(this, &QComboBox::activated, this, [this](int index) { zoomRatio(index); });
}

QList<RKZoomPopUp::Item> RKZoomPopUp::pristineMenu()
{
    QList<Item> items;
    const auto &steps = RKEditorViewController::zoomValues();
    for (int index = 0; index < int(steps.size()); ++index) {
        const double step = double(steps[size_t(index)]);
        // Whole steps lose their decimals and others keep one: 50 becomes "50%", 37.5 becomes
        // "37.5%".
        const QString number =
            step == std::floor(step) ? QString::number(int(step)) : QString::number(step, 'f', 1);
        items.append({number + u'%', index});
    }
    items.append({QStringLiteral("Zoom to Fit"), kFitTag});
    return items;
}

void RKZoomPopUp::setMenu(const QList<Item> &items, bool fitOn)
{
    // Clearing and refilling changes the current index several times, which listeners must not
    // see. The first item added to the empty box becomes current, so the earlier selection is lost
    // here.
    const QSignalBlocker blocker(this);
    clear();
    for (const Item &item : items) {
        addItem(item.title, item.tag);
        if (item.tag == kFitTag)
            setItemData(count() - 1, fitOn, kStateRole);
    }
    setZoomToFitButtonState(fitOn);
}

QList<RKZoomPopUp::Item> RKZoomPopUp::currentItems() const
{
    QList<Item> items;
    for (int index = 0; index < count(); ++index)
        items.append({itemText(index), itemData(index, kTagRole).toInt()});
    return items;
}

int RKZoomPopUp::indexOfTag(int tag) const
{
    // Gives -1 when no item has the tag; setCurrentIndex(-1) then leaves the box without a
    // selection.
    return findData(tag, kTagRole);
}

int RKZoomPopUp::selectedTag() const
{
    // With no selection the answer is 0, which is also the tag of the first step.
    return currentIndex() < 0 ? 0 : itemData(currentIndex(), kTagRole).toInt();
}

QStringList RKZoomPopUp::titles() const
{
    QStringList all;
    for (int index = 0; index < count(); ++index)
        all.append(itemText(index));
    return all;
}

void RKZoomPopUp::setZoomToFitButtonState(bool on)
{
    const int fit = indexOfTag(kFitTag);
    if (fit < 0)
        return;
    // The role holds the state that zoomToFitState() reads back, the icon merely shows it, so both
    // change together.
    setItemData(fit, on, kStateRole);
    setItemIcon(fit, on ? checkMark() : QIcon());
}

bool RKZoomPopUp::zoomToFitState() const
{
    const int fit = indexOfTag(kFitTag);
    return fit >= 0 && itemData(fit, kStateRole).toBool();
}

// With kCustomTag this puts in the extra item, turns the fit state on and selects the new item.
// With another tag the title goes unused: the menu falls back to its plain items, fit goes off and
// the item with that tag is selected.
void RKZoomPopUp::addMenuItemWithTitle(const QString &title, int index, int tag)
{
    QString shown = title;
    shown.replace(QLatin1Char('.'), decimalSeparator());
    const int custom = indexOfTag(kCustomTag);
    // The same extra item is already there, so the menu stays as it is. Titles are compared after
    // the decimal separator is put in, as that is how they are stored.
    if (custom >= 0 && itemText(custom) == shown) {
        if (selectedTag() == kFitTag) {
            const QSignalBlocker blocker(this);
            setCurrentIndex(custom);
        }
        return;
    }
    QList<Item> items = pristineMenu();
    bool fitOn = false;
    if (tag == kCustomTag) {
        // The position is held within the list: -3 becomes 0, and a number past the end puts the
        // item after the fit item.
        items.insert(std::clamp<qsizetype>(index, 0, items.size()), {shown, kCustomTag});
        fitOn = true;
    }
    setMenu(items, fitOn);
    const QSignalBlocker blocker(this);
    setCurrentIndex(indexOfTag(tag));
}

void RKZoomPopUp::zoomRatio(int index)
{
    // The tag is read before the menu is rebuilt, because rows move: with the extra item in row 3,
    // a step in row 5 ends up in row 4.
    const int tag = itemData(index, kTagRole).toInt();
    if (tag == kCustomTag) {
        setZoomToFitButtonState(true);
        return;
    }
    if (tag == kFitTag) {
        if (mEditor)
            mEditor->zoomToFit();
        setZoomToFitButtonState(true);
        return;
    }
    // A step: the extra item goes, the fit item keeps its state.
    const bool fitOn = zoomToFitState();
    setMenu(pristineMenu(), fitOn);
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(indexOfTag(tag));
    }
    if (mEditor)
        mEditor->setZoomRatio(tag);
}

// Tries the titles first, then the whole number before the decimals, and at last zoom to fit. That
// fallback also answers true; false comes back when there is no fit item.
bool RKZoomPopUp::changeZoom(const QString &text)
{
    int candidate = -1;
    // The first title containing the text wins, so with "50%" ahead of "150%" the text "50" picks
    // "50%".
    for (int index = 0; index < count() && candidate < 0; ++index)
        if (itemText(index).contains(text))
            candidate = index;
    if (candidate < 0) {
        // The decimals are cut on both sides: "37.9" gives 37 and so finds "37.5%". Text that is
        // no number gives 0. The loop runs to the end, so the last match counts.
        const int value = int(text.toDouble());
        for (int index = 0; index < count(); ++index)
            if (integerValue(itemText(index)) == value && itemData(index, kTagRole).toInt() != kFitTag)
                candidate = index;
    }
    if (candidate >= 0) {
        const int tag = itemData(candidate, kTagRole).toInt();
        {
            const QSignalBlocker blocker(this);
            setCurrentIndex(candidate);
        }
        if (mEditor)
            mEditor->setZoomRatio(tag);
        setZoomToFitButtonState(false);
        // Removing the extra item moves the rows behind it, which can make candidate stale, so the
        // selection is made again by tag.
        if (const int custom = indexOfTag(kCustomTag); custom >= 0) {
            const QSignalBlocker blocker(this);
            removeItem(custom);
            setCurrentIndex(indexOfTag(tag));
        }
        return true;
    }
    const int fit = indexOfTag(kFitTag);
    if (fit < 0)
        return false;
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(fit);
    }
    zoomRatio(fit);
    return true;
}
