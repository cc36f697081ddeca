#pragma once

#include "Global Declarations/RKBindable.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Properties/Panels/RKPanelField.h"
#include "UI/Properties/Panels/RKPanelView.h"

#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <utility>

class RKEventHandler;
class RKUndoManager;

// What every property panel is built on: one named style dictionary, the field table that shows it, and a
// single write path. Everything that changes the style — a control, a binding to the selected object, a
// creator — goes through setValueForKeyPath("<dictionary>.<key>"), so a bound object and the panel always
// hear of each other's changes; a refresh of the controls never writes. The style is read from the default
// style store at "<class name>.kProperties" and written back there when the program quits.
class RKPanel : public RKBindable, public RKPropertiesHandler {
public:
    RKPanel(QString className, QString dictionaryName, QList<RKPanelField> fields);
    ~RKPanel() override;

    const QString &className() const { return mClassName; }
    // The one write path of the style.
    void write(const QString &key, const QVariant &value);
    QVariant styleValue(const QString &key) const { return mStyle.value(key); }

    // The panel contract.
    void setProperties() override;
    void updateView() override;
    QVariantMap propertiesDict() const override { return mStyle; }
    QWidget *propertiesView() override;
    // The view shown while several objects are selected, made from the common table; null without one.
    QWidget *commonPropertiesView() override;
    void updateCommonPropertyView() override;
    QVariantMap shadowPropDictionary() const override { return {}; }
    void validatePropertyControls(bool enabled) override;
    QString propertyDictionaryName() const override { return mDictionaryName; }
    QString bindableKeyPathsPrefix() const override { return mDictionaryName; }
    void setActionId(const QString &actionId) override;
    void saveProperties() override;
    void setSelectionMode(bool selectionMode) override { mSelectionMode = selectionMode; }
    void removePropertyForKey(const QString &key) override;
    void setPropertyForKey(const QVariant &value, const QString &key) override { write(key, value); }
    bool annotationIsLocked() const override { return mAnnotationIsLocked; }
    void setAnnotationIsLocked(bool locked) override { mAnnotationIsLocked = locked; }

    // The table's bindable rows, in order, as "<dictionary>.<key>".
    QStringList bindableKeyPaths() const override;
    // A field's path binds under the field's key, the last part of the path.
    QString bindingKeyForKeyPath(const QString &keyPath) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    RKPanelView *panelView() const { return mView; }

    // Whether the table has a control for the key that offers the value (a pop-up offers only its tags).
    virtual bool takesChange(const QString &key, const QVariant &value) const;
    // The change as if made with the panel's own control, by the panel's own rules.
    void applyChange(const QString &key, const QVariant &value) { controlChanged(key, value); }
    // As applyChange, answering what the panel's rules wrote: its own key paths and values, in order, so
    // that objects not bound to the panel can take the same writes through their paired paths.
    QList<std::pair<QString, QVariant>> recordChange(const QString &key, const QVariant &value);

protected:
    // The handler of the tool or effect this panel serves, found by its id.
    RKEventHandler *toolCreator() const;
    // A control changed its key; panels that must do more (a new cursor for a new kind) add it here.
    virtual void controlChanged(const QString &key, const QVariant &value);
    // The style as the store gives it; panels with fixed values besides the stored ones adjust it.
    virtual QVariantMap storedStyle() const;
    // What the quit-time save keeps of the style.
    virtual QVariantMap styleToSave() const;
    // What the views show: the style, or values a panel derives from it (entries of nested items).
    virtual QVariantMap viewValues() const { return mStyle; }
    const QList<RKPanelField> &fields() const { return mFields; }
    void setCommonFields(QList<RKPanelField> fields) { mCommonFields = std::move(fields); }
    RKPanelView *commonPanelView() const { return mCommonView; }
    // A second named dictionary of the panel (the shadow's), reached by key paths like the style.
    void addDictionary(const QString &name) { mDictionaries.insert(name, {}); }
    // The one write path of the entries of the panel's dictionaries.
    void writeEntry(const QString &dictionary, const QString &key, const QVariant &value);
    QVariantMap dictionary(const QString &name) const { return mDictionaries.value(name); }

    // A font size changed on the canvas (a box resized) reaches the style, but only from the one selected
    // annotation of the panel's tool, the one bound to it.
    void followFontSizeOfBoundAnnotation();

    // A slider drag is one step of the document's undo, from press to release.
    void beginDragGroup();
    void endDragGroup();

private:
    RKPanelView *makeView(const QList<RKPanelField> &fields, const QString &name);

    QString mClassName;
    QString mDictionaryName;
    QList<RKPanelField> mFields;
    QVariantMap mStyle;
    QMap<QString, QVariantMap> mDictionaries;
    QPointer<RKPanelView> mView;
    QList<RKPanelField> mCommonFields;
    QPointer<RKPanelView> mCommonView;
    bool mSelectionMode = false;
    bool mAnnotationIsLocked = false;
    bool mControlsEnabled = true;
    std::shared_ptr<RKUndoManager> mDragUndo;
    QList<std::pair<QString, QVariant>> *mRecordedWrites = nullptr;
};
