/*
 * Keeps a tool panel's style in one dictionary and carries changes between its controls, bindings
 * and the stored settings. A control's change goes through controlChanged and write to a key path.
 * When that reaches setValueForKey, the new dictionary is stored, announced to observers and shown
 * in the views. The views are made on first request and refreshed from the style, and the style is
 * saved when the application quits. Slider drags are grouped into one undo step.
 */
#include "UI/Properties/Panels/RKPanel.h"

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKUndoManager.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/RKPanelKeys.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPanels, "ravik.panels")

RKPanel::RKPanel(QString className, QString dictionaryName, QList<RKPanelField> fields)
    : mClassName(std::move(className)), mDictionaryName(std::move(dictionaryName)), mFields(std::move(fields))
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kRavikQuitNotification, nullptr, [this](const platform::Notification &) { saveProperties(); }, this);
}

RKPanel::~RKPanel()
{
    // The observers' callbacks hold this panel's address, so they must be gone before it is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The views call back into the panel and must not outlive it. Deleting a null pointer does
    // nothing, so a view never made needs no test.
    delete mView.data();
    delete mCommonView.data();
}

QVariant RKPanel::valueForKey(const QString &key) const
{
    if (key == mDictionaryName)
        return mStyle;
    // The style's own name is tried first, then the further dictionaries, and only then the base's
    // keys.
    if (const auto other = mDictionaries.constFind(key); other != mDictionaries.constEnd())
        return *other;
    return RKBindable::valueForKey(key);
}

void RKPanel::setValueForKey(const QVariant &value, const QString &key)
{
    const bool style = key == mDictionaryName;
    if (!style && !mDictionaries.contains(key)) {
        RKBindable::setValueForKey(value, key);
        return;
    }
    QVariantMap &target = style ? mStyle : mDictionaries[key];
    const QVariantMap map = value.toMap();
    // An equal dictionary ends here without a notice, which keeps two bound sides from sending the
    // same value back and forth.
    if (map == target)
        return;
    // Stored before it is announced, so an observer that reads the key back gets the new value.
    target = map;
    didChangeValueForKey(key);
    if (style)
        updateView();
}

void RKPanel::write(const QString &key, const QVariant &value)
{
    writeEntry(mDictionaryName, key, value);
}

void RKPanel::writeEntry(const QString &dictionary, const QString &key, const QVariant &value)
{
    const QString path = dictionary + QLatin1Char('.') + key;
    // Recording only adds to the list; the write below happens all the same.
    if (mRecordedWrites)
        mRecordedWrites->append({path, value});
    setValueForKeyPath(value, path);
}

// Runs the real change while noting every path and value written by writeEntry, including further
// entries that an overriding controlChanged writes. The former list is put back before returning,
// because the pointer would otherwise refer to a local that is gone. Writes of a nested call go
// into the inner list only.
QList<std::pair<QString, QVariant>> RKPanel::recordChange(const QString &key, const QVariant &value)
{
    QList<std::pair<QString, QVariant>> writes;
    const auto previous = std::exchange(mRecordedWrites, &writes);
    controlChanged(key, value);
    mRecordedWrites = previous;
    return writes;
}

void RKPanel::removePropertyForKey(const QString &key)
{
    // Works on a copy: if the entry were removed from mStyle itself, setValueForKey would find no
    // difference and announce nothing.
    QVariantMap style = mStyle;
    if (style.remove(key))
        setValueForKey(style, mDictionaryName);
}

RKEventHandler *RKPanel::toolCreator() const
{
    // The id is looked up among the tools first and then among the effects. The result is null if
    // neither has it, and the caller does not own it.
    const QString id = mStyle.value(kToolActionId).toString();
    RKEngine *engine = RKEngine::sharedEngine();
    auto tool = engine->getTools().value(id);
    if (!tool)
        tool = engine->getEffects().value(id);
    return tool ? tool->getCreator().get() : nullptr;
}

void RKPanel::controlChanged(const QString &key, const QVariant &value)
{
    write(key, value);
}

// Says whether a value fits a field of this panel, without writing it. With choices 0, 1 and 2 a
// pop-up takes 2 and refuses 3. Other controls take any value, and an unknown key is refused.
bool RKPanel::takesChange(const QString &key, const QVariant &value) const
{
    for (const RKPanelField &field : mFields) {
        if (field.key != key)
            continue;
        if (field.control != RKPanelField::Control::PopUp)
            return true;
        return std::any_of(field.choices.cbegin(), field.choices.cend(),
                           [tag = value.toInt()](const auto &choice) { return choice.first == tag; });
    }
    return false;
}

QStringList RKPanel::bindableKeyPaths() const
{
    QStringList paths = RKBindable::bindableKeyPaths();
    for (const RKPanelField &field : mFields)
        if (field.bindable)
            paths << mDictionaryName + QLatin1Char('.') + field.key;
    return paths;
}

QString RKPanel::bindingKeyForKeyPath(const QString &keyPath) const
{
    // The part after the last dot: "mLinePropertiesDict.x" gives "x", and a path without a dot
    // gives an empty string.
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : keyPath.mid(dot + 1);
}

QVariantMap RKPanel::storedStyle() const
{
    return RKPropertiesManager::sharedPropertiesManager().propertiesForKeyPath(mClassName + QLatin1Char('.') +
                                                                               kProperties);
}

QVariantMap RKPanel::styleToSave() const
{
    QVariantMap style = mStyle;
    // The tool's id is the panel's own business, set at every start.
    style.remove(kToolActionId);
    return style;
}

void RKPanel::setProperties()
{
    QVariantMap style = storedStyle();
    // The stored style replaces the whole dictionary, and styleToSave leaves the tool's id out, so
    // the present id has to be carried over.
    if (mStyle.contains(kToolActionId))
        style.insert(kToolActionId, mStyle.value(kToolActionId));
    setValueForKey(style, mDictionaryName);
    // Needed even after the line above, which returns early without a refresh when the loaded
    // style equals the present one.
    updateView();
}

void RKPanel::saveProperties()
{
    RKPropertiesManager::sharedPropertiesManager().saveProperties(
        styleToSave(), mClassName + QLatin1Char('.') + kProperties);
}

void RKPanel::setActionId(const QString &actionId)
{
    write(kToolActionId, actionId);
}

RKPanelView *RKPanel::makeView(const QList<RKPanelField> &fields, const QString &name)
{
    // controlChanged is called through the panel, so a subclass's version hears the controls of
    // both views.
    auto *view = new RKPanelView(
        fields, [this](const QString &key, const QVariant &value) { controlChanged(key, value); });
    view->setObjectName(name);
    // The view is the context of both connections, so they end with it.
    QObject::connect(view, &RKPanelView::dragStarted, view, [this] { beginDragGroup(); });
    QObject::connect(view, &RKPanelView::dragEnded, view, [this] { endDragGroup(); });
    view->refresh(viewValues());
    return view;
}

QWidget *RKPanel::propertiesView()
{
    if (!mView)
        mView = makeView(mFields, mClassName);
    return mView;
}

QWidget *RKPanel::commonPropertiesView()
{
    if (!mCommonView && !mCommonFields.isEmpty())
        mCommonView = makeView(mCommonFields, mClassName + QStringLiteral("Common"));
    // Stays null for a panel without common fields, so callers must expect no view.
    return mCommonView;
}

void RKPanel::updateCommonPropertyView()
{
    if (!mCommonView)
        return;
    mCommonView->refresh(viewValues());
    mCommonView->setControlsEnabled(mControlsEnabled, viewValues());
}

void RKPanel::updateView()
{
    // The values both views show follow the style; what only the common view shows stays.
    if (mCommonView) {
        mCommonView->refresh(viewValues());
        mCommonView->setControlsEnabled(mControlsEnabled, viewValues());
    }
    if (!mView)
        return;
    mView->refresh(viewValues());
    mView->setControlsEnabled(mControlsEnabled, viewValues());
    // A selected object keeps its kind: only its cell stays enabled until the controls are enabled again.
    if (mSelectionMode && mControlsEnabled) {
        // Comes after the controls are enabled, as it narrows that state. The flag is used up
        // here; while the controls are off it waits for a later update.
        mView->lockKinds(viewValues());
        mSelectionMode = false;
    }
}

void RKPanel::validatePropertyControls(bool enabled)
{
    mControlsEnabled = enabled;
    if (mView) {
        // Lifts the lock on the kinds first, so that the new state applies to all their cells.
        mView->releaseKinds();
        mView->setControlsEnabled(enabled, viewValues());
    }
    if (mCommonView)
        mCommonView->setControlsEnabled(enabled, viewValues());
}

void RKPanel::followFontSizeOfBoundAnnotation()
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kAnnotationPropertyChangedFromModalNotification, nullptr,
        [this](const platform::Notification &notification) {
            const auto selected = RKEngine::sharedEngine()->selectedObjects();
            // Only a notice about the single selected object counts, and only if this panel's tool
            // made it. The cast to void gives the address of the complete object, so the
            // comparison holds whichever base class the pointer has.
            if (selected.size() != 1 || !selected.first() ||
                dynamic_cast<const void *>(selected.first().get()) != notification.object ||
                selected.first()->toolId() != styleValue(kToolActionId).toString())
                return;
            // Each entry goes through write, so the views and bindings follow as they do for a
            // control.
            for (auto it = notification.userInfo.cbegin(); it != notification.userInfo.cend(); ++it)
                write(it.key(), it.value());
        },
        this);
}

void RKPanel::beginDragGroup()
{
    // A slider drag is one step of the document's undo, from press to release.
    mDragUndo = RKEngine::sharedEngine()->getActiveUndoManager();
    // The manager is kept until the drag ends. Without one nothing is opened, and endDragGroup
    // then closes nothing.
    if (mDragUndo)
        mDragUndo->beginUndoGrouping();
}

// Taking the manager out of the member as it is read means a second end without a new start closes
// no further group.
void RKPanel::endDragGroup()
{
    // The group closes in the manager it was opened in, even if another document came to the front.
    if (const std::shared_ptr<RKUndoManager> undo = std::exchange(mDragUndo, nullptr))
        undo->endUndoGrouping();
}
