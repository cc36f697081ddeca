#pragma once

#include "Platform/Graphics/Color.h"

#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <optional>

#include "UI/Properties/Panels/RKColorWell.h"
class RKPropertiesHandler;
class RKShadowStyleEditing;

// The one floating window that edits the shadow of the panel that opened it (or of every panel of a
// mixed selection's unlocked objects): colour, offsets, opacity and blur, with copy, paste and reset of a
// shadow style shared by all panels. Around each change every unlocked object of a multiple selection is
// bound, for that one property, to the panel of its own tool, so that the change reaches all of them.
// Main thread only.
class RKShadowWindowController : public QObject {
    Q_OBJECT

public:
    static RKShadowWindowController &shadowWindowController();

    void setCurrentPropHandler(RKPropertiesHandler *panel);
    void applyShadowForMultipleAnnotations(const QList<RKPropertiesHandler *> &panels);
    void showShadowWindow();
    void hideShadowWindow();
    // Made on first use; parented to the window of the panel that opens it.
    QWidget *shadowWindow() const { return mShadowWindow; }
    const QList<RKPropertiesHandler *> &panels() const { return mPropHandlerList; }

    // The window's actions, as its controls send them.
    void setHorizontalDepth(int value);
    void setVerticalDepth(int value);
    void setOpacity(double opacity);
    void setBlurRadius(int value);
    void setShadowColor(const platform::Color &color);
    void copyShadowProp();
    void pasteShadowProp();
    void resetShadowProp();

    // Around one change: on, each unlocked object of a multiple selection and its tool's panel follow each
    // other for the property; off, those bindings go.
    void bindToProperty(bool flag, const QString &property);

    // The refresh of the controls from the first panel's shadow.
    void updateShadowWindow();
    // The opacity as the window writes it: 0.57 is "57%".
    static QString opacityText(double opacity);

    QSlider *horizontalOffsetSlider() const { return mHorizontalOffsetSlider; }
    QSlider *verticalOffsetSlider() const { return mVerticalOffsetSlider; }
    QSlider *opacitySlider() const { return mOpacitySlider; }
    QSlider *blurSlider() const { return mBlurSlider; }
    QLineEdit *horizontalOffsetField() const { return mHorizontalOffsetField; }
    QLineEdit *verticalOffsetField() const { return mVerticalOffsetField; }
    QLineEdit *opacityField() const { return mOpacityField; }
    QLineEdit *blurField() const { return mBlurField; }
    RKColorWell *colorWell() const { return mShadowColorWell; }

private:
    RKShadowWindowController();
    void buildWindow(QWidget *owner);
    // The panels of the list that edit shadows, in order (panels live as long as their tools).
    QList<RKShadowStyleEditing *> editors() const;
    // Every panel of the list gets the change; a single panel showing a locked object gets none.
    void applyToPanels(const std::function<void(RKShadowStyleEditing &)> &change);
    void mapObjectAndHandlerKeys();

    QPointer<QWidget> mShadowWindow;
    QPointer<RKColorWell> mShadowColorWell;
    QPointer<QSlider> mHorizontalOffsetSlider;
    QPointer<QSlider> mVerticalOffsetSlider;
    QPointer<QSlider> mOpacitySlider;
    QPointer<QSlider> mBlurSlider;
    QPointer<QLineEdit> mHorizontalOffsetField;
    QPointer<QLineEdit> mVerticalOffsetField;
    QPointer<QLineEdit> mOpacityField;
    QPointer<QLineEdit> mBlurField;
    RKPropertiesHandler *mCurrentPropHandler = nullptr;
    QList<RKPropertiesHandler *> mPropHandlerList;
    std::optional<QVariantMap> mShadowCopyPropertiesDict;
    // Annotation property to its style key.
    QHash<QString, QString> mMappedKeys;
    bool mRefreshing = false;
};
