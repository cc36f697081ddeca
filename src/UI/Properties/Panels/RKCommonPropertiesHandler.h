#pragma once

#include "UI/Properties/Panels/RKPanel.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyhandlerDelegate.h"

#include <QPointer>

#include <QList>
#include <QStringList>
#include <memory>

class RKDrawableObject;
class RKPanelView;

// The one panel of a selection of several annotations. It shows the style sections that at least one of
// them carries and sends each change to every unlocked one through that annotation's own tool panel, so
// each panel's rules apply and each annotation records its own undo. Nothing of it is stored.
class RKCommonPropertiesHandler : public RKPanel, public RKTextCustomPropertyhandlerDelegate {
public:
    // Section bits, as the annotations answer them (0x2 and 0x4 are the panel's own, from the fill style).
    enum Section : qint64 {
        FillStyle = 0x1,
        SingleColour = 0x2,
        DoubleColour = 0x4,
        Stroke = 0x8,
        StrokeStyle = 0x10,
        DoubleEnded = 0x20,
        Shadow = 0x40,
        Text = 0x80,
        StampColour = 0x100,
        TextRadii = 0x200,
        Blur = 0x400,
    };

    static RKCommonPropertiesHandler &sharedCommonPropertiesHandler();

    // Sets the panel up for a selection: the OR of the annotations' section bits, and each annotation's
    // tool id and lock, in selection order.
    void commonPropViewTags(qint64 tags, const QStringList &toolIds, const QList<bool> &locks);
    // The set-up for these selected annotations (those with a tool), then the check of their shared
    // values; false when none has a tool.
    bool showSelection(const QList<std::shared_ptr<RKDrawableObject>> &selected);
    qint64 displayedViewsTags() const { return mViewTags; }
    void setDisplayedViewsTags(qint64 tags);
    // The colour sections of a fill style: one colour for plain and glossy, two for gradients, none for
    // no fill; any other value leaves them.
    void setColourSectionsFor(int fillStyle);
    // The tool panel of each entry, and its lock, in selection order.
    const QList<RKPanel *> &toolPanels() const { return mPanels; }
    const QList<bool> &lockStatus() const { return mLocks; }
    // After an undo or redo, while each selected annotation is bound to its tool panel: the controls take
    // the values the panels now hold, then the values that differ show as mixed.
    void updateCommonPropertyControls();

    void saveProperties() override {}
    QWidget *propertiesView() override;
    void validatePropertyControls(bool enabled) override;
    RKTextCustomPropertyViewHandler *textSection() const { return mTextSection; }

    // The text section's changes go to every unlocked text-bearing annotation, as the controls' do.
    void updateProperty(const QVariant &value, const QString &key) override;
    QVariant propertyForKey(const QString &key) const override { return styleValue(key); }
    void textDragStarted() override { beginDragGroup(); }
    void textDragEnded() override { endDragGroup(); }

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;

private:
    RKCommonPropertiesHandler();
    // The fill pop-up offers what the panels of the selection take: the linear gradient for shapes, the
    // glossy fill for callouts.
    void updateFillStyleOptions();
    void validateIfAllAnnotationsIsLocked();
    QList<RKPanel *> unlockedPanels() const;
    // The text section shows the text style the selected text-bearing annotations share.
    void checkTextProperties(const QList<std::shared_ptr<RKDrawableObject>> &selected);

    qint64 mViewTags = 0;
    QList<RKPanel *> mPanels;
    QList<bool> mLocks;
    QPointer<RKTextCustomPropertyViewHandler> mTextSection;
};
