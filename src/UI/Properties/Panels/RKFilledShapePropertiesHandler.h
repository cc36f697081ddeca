#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyhandlerDelegate.h"

#include <QPointer>
#include <optional>

// What the shape and callout panels share: a matrix of kinds, the fill styles the kind of annotation takes
// with the colour controls of the chosen one, the stroke (a width of 0 is none, and its colour and dash
// follow), the shadow, and the text style section under them for the kinds that carry a text. A selected
// annotation is bound to it both ways, and the tool draws its next one in its style.
class RKFilledShapePropertiesHandler : public RKShadowPropertiesHandler,
                                       public RKTextCustomPropertyhandlerDelegate {
public:
    // The fill pop-up's styles, and those of them that show the single colour or the two colours and blend.
    struct FillStyles {
        QList<std::pair<int, QString>> choices;
        QList<int> singleColour;
        QList<int> twoColours;
    };

    QWidget *propertiesView() override;
    void updateView() override;
    void validatePropertyControls(bool enabled) override;
    // The text style's keys too: a mixed selection's text changes reach the annotation through here.
    bool takesChange(const QString &key, const QVariant &value) const override;
    // An annotation that carries no text pairs with the list without the text section's paths.
    std::optional<QStringList> bindableKeyPathsForObject(const RKBindable *counterpart) const override;
    RKTextCustomPropertyViewHandler *textSection() const { return mTextPropertyHandelr; }

    void updateProperty(const QVariant &value, const QString &key) override { write(key, value); }
    QVariant propertyForKey(const QString &key) const override { return styleValue(key); }
    void textDragStarted() override { beginDragGroup(); }
    void textDragEnded() override { endDragGroup(); }

protected:
    RKFilledShapePropertiesHandler(QString className, QString dictionaryName, QString kindKey,
                                   const QList<std::pair<int, QString>> &kinds, const FillStyles &fills,
                                   int kindColumns = 0);

    // The five shadow paths, then these entries of the dictionary in the annotation's own order, then the
    // text section's.
    QStringList keyPathsWith(const QStringList &keys) const;
    void controlChanged(const QString &key, const QVariant &value) override;
    // Whether the kind on show carries a text; without one the text section is gone.
    virtual bool kindHasText() const { return true; }
    // What the kind on show allows of the other controls, after every refresh and enabling.
    virtual void validateKindControls() {}
    int kind() const { return styleValue(mKindKey).toInt(); }

private:
    void validateTextSection();

    QString mKindKey;
    QPointer<RKTextCustomPropertyViewHandler> mTextPropertyHandelr;
};
