/*
 * Connects widgets to settings in both directions. Each bind call makes a signal connection that
 * stores the person's choice, and appends a closure that later shows the stored value. fill() runs
 * those closures, while choices pass through changed() to write(), which skips equal values. The
 * closures hold plain widget pointers, so bound widgets must still exist whenever fill() runs.
 */
#include "Preferences/RKSettingsBinder.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

RKSettingsBinder::RKSettingsBinder(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), mDefaults(defaults)
{
}

namespace {

// Floating-point values and strings are not counted here, so sameValue() compares them as
// variants.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Settings files keep booleans and integers alike: a stored true equals the 1 a check box writes.
bool sameValue(const QVariant &stored, const QVariant &value)
{
    // A key without a value equals nothing, so even false or 0 gets written the first time.
    if (!stored.isValid())
        return false;
    if (isNumber(stored) && isNumber(value))
        return stored.toLongLong() == value.toLongLong();
    return stored == value;
}

} // namespace

bool RKSettingsBinder::write(const QString &key, const QVariant &value)
{
    if (sameValue(mDefaults.objectForKey(key), value))
        return false;
    mDefaults.setObject(value, key);
    // Synchronized before returning, so the action that changed() runs next comes after the new
    // value was handed over.
    mDefaults.synchronize();
    return true;
}

void RKSettingsBinder::changed(const QString &key, const QVariant &value, const Action &after, After when)
{
    // write() stands first so that it runs in either mode; After::Always only adds the action when
    // the value was already stored.
    if (write(key, value) || when == After::Always) {
        if (after)
            after(value);
    }
}

void RKSettingsBinder::bindCheckBox(QAbstractButton *box, const QString &key, Type type, Action after,
                                    After when)
{
    box->setCheckable(true);
    const auto value = [type](bool on) {
        return type == Type::Boolean ? QVariant(on) : QVariant(on ? 1 : 0);
    };
    // clicked comes from the person's click and not from setChecked(), which keeps fill() from
    // writing back.
    connect(box, &QAbstractButton::clicked, this,
            [this, key, value, after, when](bool on) { changed(key, value(on), after, when); });
    mBindings.append({key, [this, box, key] {
                          const QVariant stored = mDefaults.objectForKey(key);
                          // A missing value converts to false and 0 and clears the box; any
                          // nonzero number, such as 2, checks it.
                          box->setChecked(stored.toBool() || stored.toLongLong() != 0);
                      }});
}

void RKSettingsBinder::bindButtonGroup(QButtonGroup *group, const QString &key, Action after, After when)
{
    connect(group, &QButtonGroup::idClicked, this,
            [this, key, after, when](int id) { changed(key, qint64(id), after, when); });
    mBindings.append({key, [this, group, key] {
                          // An id without a button leaves the group's present choice alone.
                          if (QAbstractButton *button = group->button(int(mDefaults.integerForKey(key))))
                              button->setChecked(true);
                      }});
}

void RKSettingsBinder::bindComboByData(QComboBox *combo, const QString &key, Action after)
{
    // activated also fires when the current item is chosen again; write() then finds the value
    // equal and the action stays out.
    connect(combo, &QComboBox::activated, this, [this, combo, key, after](int index) {
        changed(key, qint64(combo->itemData(index).toLongLong()), after, After::OnChange);
    });
    mBindings.append({key, [this, combo, key] {
                          // A stored value that no item carries gives -1, and the combo keeps its
                          // present item instead of being cleared.
                          const int index = combo->findData(mDefaults.integerForKey(key));
                          if (index >= 0)
                              combo->setCurrentIndex(index);
                      }});
}

void RKSettingsBinder::bindComboByIndex(QComboBox *combo, const QString &key, Action after)
{
    connect(combo, &QComboBox::activated, this,
            [this, key, after](int index) { changed(key, qint64(index), after, After::OnChange); });
    mBindings.append({key, [this, combo, key] {
                          const qint64 index = mDefaults.integerForKey(key);
                          // Checked as a 64-bit number before the cast, so a large stored value
                          // cannot wrap into a valid index.
                          if (index >= 0 && index < combo->count())
                              combo->setCurrentIndex(int(index));
                      }});
}

void RKSettingsBinder::fill()
{
    for (const Binding &binding : std::as_const(mBindings))
        binding.fill();
}
