/*
 * Drives one floating shadow editor on behalf of whichever property panels are registered with it.
 * A slider or colour change goes from the control to a setter, which opens temporary bindings
 * through bindToProperty, sends the value on with applyToPanels and closes the bindings again. A
 * refresh runs the other way, from the first shadow-editing panel's style into the controls, with
 * mRefreshing raised so that the sliders do not write back. Copy, paste and reset handle the
 * shadow style as a whole. A panel list has to be set before the controls have a shadow to show or
 * change.
 */
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "UI/Properties/Panels/RKColorWell.h"
#include "UI/Properties/Panels/RKShadowStyleEditing.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// QSlider holds whole numbers only, so an opacity of 0 to 1 is spread over 0 to 1000; 0.57 sits at
// position 570.
constexpr int kOpacitySteps = 1000;

// The properties whose style key is looked up in the panel's mShadowPropDict; bindToProperty uses
// the panel's own dictionary for other properties.
const QStringList kShadowProperties = {QStringLiteral("shadowColor"), QStringLiteral("horizontalOffset"),
                                       QStringLiteral("verticalOffset"), QStringLiteral("shadowOpacity"),
                                       QStringLiteral("shadowBlurRadius")};

// The order in which paste and reset bind the shadow's properties.
const QStringList kPasteOrder = {QStringLiteral("shadowColor"), QStringLiteral("verticalOffset"),
                                 QStringLiteral("horizontalOffset"), QStringLiteral("shadowOpacity"),
                                 QStringLiteral("shadowBlurRadius")};

QSlider *makeSlider(int minimum, int maximum, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setMinimumWidth(160);
    return slider;
}

QLineEdit *makeField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    // Output only: values enter through the slider beside the field.
    field->setReadOnly(true);
    field->setFixedWidth(52);
    field->setAlignment(Qt::AlignRight);
    return field;
}

} // namespace

// The instance is held by a pointer that nothing here deletes, so its destructor does not run
// during static teardown at exit.
RKShadowWindowController &RKShadowWindowController::shadowWindowController()
{
    // Made on first use; static initialisation is serialised by the language.
    static RKShadowWindowController *controller = new RKShadowWindowController;
    return *controller;
}

RKShadowWindowController::RKShadowWindowController()
{
    mapObjectAndHandlerKeys();
}

// Turns the list of style key and property pairs round into mMappedKeys, property to style key,
// the direction bindToProperty needs. A property without a row gives an empty key there and is
// skipped.
void RKShadowWindowController::mapObjectAndHandlerKeys()
{
    const QList<std::pair<QString, QString>> styleKeyToProperty = {
        {QStringLiteral("kStyleKey"), QStringLiteral("style")},
        {kFillStyleKey, QStringLiteral("fillStyle")},
        {QStringLiteral("kSolidColorKey"), QStringLiteral("fillColor")},
        {QStringLiteral("kFirstColorKey"), QStringLiteral("startColor")},
        {QStringLiteral("kSecondColorKey"), QStringLiteral("endColor")},
        {QStringLiteral("kColorMixtureRatioKey"), QStringLiteral("colorStopValue")},
        {kStrokeColorKey, QStringLiteral("strokeColor")},
        {kStrokeWidthKey, QStringLiteral("strokeWidth")},
        {kStrokeStyleKey, QStringLiteral("strokeStyle")},
        {kShadowKey, QStringLiteral("shadowCheck")},
        {QStringLiteral("kDoubleEndedKey"), QStringLiteral("doubleEndArrowCheck")},
        {QStringLiteral("kBlurTypeKey"), QStringLiteral("blurType")},
        {QStringLiteral("kTextStyleKey"), QStringLiteral("mTextAttributes.textStyle")},
        {QStringLiteral("kBlurIntensityKey"), QStringLiteral("blurIntensity")},
        {kShadowColorKey, QStringLiteral("shadowColor")},
        {kShadowHorizontalOffsetKey, QStringLiteral("horizontalOffset")},
        {kShadowVerticalOffsetKey, QStringLiteral("verticalOffset")},
        {kShadowOpacityKey, QStringLiteral("shadowOpacity")},
        {kShadowBlurkey, QStringLiteral("shadowBlurRadius")},
        {QStringLiteral("kFontXRadiusKey"), QStringLiteral("textXRadius")},
        {QStringLiteral("kFontYRadiusKey"), QStringLiteral("textYRadius")},
        {QStringLiteral("kTextColorKey"), QStringLiteral("mTextAttributes.textColor")},
        {QStringLiteral("kFontNameKey"), QStringLiteral("mTextAttributes.fontName")},
        {QStringLiteral("kFontWeight"), QStringLiteral("mTextAttributes.fontWeight")},
        {QStringLiteral("kFontAlignmentKey"), QStringLiteral("mTextAttributes.alignment")},
        {QStringLiteral("kFontSizeKey"), QStringLiteral("mTextAttributes.fontSize")},
    };
    // The first style key of each property is the one bound.
    for (const auto &[styleKey, property] : styleKeyToProperty)
        if (!mMappedKeys.contains(property))
            mMappedKeys.insert(property, styleKey);
}

// The controls get their ranges before they are connected, so setting them up cannot reach the
// setters. They are children of mShadowWindow and are destroyed with it, after which the QPointer
// members read as null.
void RKShadowWindowController::buildWindow(QWidget *owner)
{
    // A tool window of the main window: the window manager keeps it above that window.
    mShadowWindow = new QWidget(owner ? owner->window() : nullptr, Qt::Tool);
    mShadowWindow->setObjectName(QStringLiteral("RKShadowWindow"));
    mShadowWindow->setWindowTitle(QStringLiteral("Shadow"));
    auto *layout = new QVBoxLayout(mShadowWindow);
    auto *form = new QFormLayout;
    mShadowColorWell = new RKColorWell(mShadowWindow);
    form->addRow(QStringLiteral("Colour:"), mShadowColorWell);
    const auto row = [&](const QString &label, QSlider *slider, QLineEdit *field) {
        auto *line = new QHBoxLayout;
        line->addWidget(slider, 1);
        line->addWidget(field);
        form->addRow(label, line);
    };
    // Offsets run both ways from 0 in whole units; QSlider clamps a value outside its range.
    mHorizontalOffsetSlider = makeSlider(-50, 50, mShadowWindow);
    mHorizontalOffsetField = makeField(mShadowWindow);
    row(QStringLiteral("Horizontal:"), mHorizontalOffsetSlider, mHorizontalOffsetField);
    mVerticalOffsetSlider = makeSlider(-50, 50, mShadowWindow);
    mVerticalOffsetField = makeField(mShadowWindow);
    row(QStringLiteral("Vertical:"), mVerticalOffsetSlider, mVerticalOffsetField);
    mOpacitySlider = makeSlider(0, kOpacitySteps, mShadowWindow);
    mOpacityField = makeField(mShadowWindow);
    row(QStringLiteral("Opacity:"), mOpacitySlider, mOpacityField);
    mBlurSlider = makeSlider(0, 50, mShadowWindow);
    mBlurField = makeField(mShadowWindow);
    row(QStringLiteral("Blur:"), mBlurSlider, mBlurField);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &title, void (RKShadowWindowController::*action)()) {
        auto *pushButton = new QPushButton(title, mShadowWindow);
        connect(pushButton, &QPushButton::clicked, this, action);
        buttons->addWidget(pushButton);
    };
    button(QStringLiteral("Copy"), &RKShadowWindowController::copyShadowProp);
    button(QStringLiteral("Paste"), &RKShadowWindowController::pasteShadowProp);
    button(QStringLiteral("Reset"), &RKShadowWindowController::resetShadowProp);
    layout->addLayout(buttons);

    // Moves by the person only: a refresh sets the controls without acting.
    const auto whenMoved = [this](auto action) {
        // QSlider emits valueChanged for setValue as well as for dragging, so the flag is tested
        // at each signal and not when the connection is made. The action is copied into the
        // returned lambda because it has to outlive buildWindow.
        return [this, action](int value) {
            if (!mRefreshing)
                action(value);
        };
    };
    connect(mHorizontalOffsetSlider, &QSlider::valueChanged, this,
            whenMoved([this](int value) { setHorizontalDepth(value); }));
    connect(mVerticalOffsetSlider, &QSlider::valueChanged, this,
            whenMoved([this](int value) { setVerticalDepth(value); }));
    // Turns the position back into a fraction: 570 / 1000 gives 0.57. Without the cast to double
    // the integer division would give 0 for every position below 1000.
    connect(mOpacitySlider, &QSlider::valueChanged, this,
            whenMoved([this](int value) { setOpacity(double(value) / kOpacitySteps); }));
    connect(mBlurSlider, &QSlider::valueChanged, this,
            whenMoved([this](int value) { setBlurRadius(value); }));
    connect(mShadowColorWell, &RKColorWell::colorChanged, this, &RKShadowWindowController::setShadowColor);
}

// Makes this panel the whole target list, replacing what applyShadowForMultipleAnnotations set
// before. Null empties the list, and changes then reach no panel. The pointers are not owned, so a
// panel has to live as long as it is listed.
void RKShadowWindowController::setCurrentPropHandler(RKPropertiesHandler *panel)
{
    mCurrentPropHandler = panel;
    mPropHandlerList = panel ? QList<RKPropertiesHandler *>{panel} : QList<RKPropertiesHandler *>{};
}

// Replaces the list only; mCurrentPropHandler stays as it was and still supplies the owner if the
// window has to be built. With two or more panels applyToPanels does not test for locked objects,
// so the caller has to leave those out.
void RKShadowWindowController::applyShadowForMultipleAnnotations(const QList<RKPropertiesHandler *> &panels)
{
    mPropHandlerList = panels;
}

// Builds the window when there is none, which is so on the first call and again after the owner
// window was destroyed and took this one with it. The refresh comes before show, so the controls
// appear with current values.
void RKShadowWindowController::showShadowWindow()
{
    if (!mShadowWindow) {
        QWidget *owner = mCurrentPropHandler ? mCurrentPropHandler->propertiesView() : nullptr;
        buildWindow(owner);
    }
    updateShadowWindow();
    mShadowWindow->show();
    mShadowWindow->raise();
    mShadowWindow->activateWindow();
}

// Hiding keeps the window and its controls, and the next show uses them again.
void RKShadowWindowController::hideShadowWindow()
{
    if (mShadowWindow)
        mShadowWindow->hide();
}

// The cast goes sideways from the handler to a separate interface, so a panel that does not
// implement it, or a null entry, is left out. The result can therefore be shorter than
// mPropHandlerList.
QList<RKShadowStyleEditing *> RKShadowWindowController::editors() const
{
    QList<RKShadowStyleEditing *> found;
    for (RKPropertiesHandler *panel : mPropHandlerList)
        if (auto *editor = dynamic_cast<RKShadowStyleEditing *>(panel))
            found.append(editor);
    return found;
}

// The rounding absorbs binary error: 0.57 * 100 comes out just below 57, is printed as 57.00 and
// gives 57, where a plain cast would give 56. A real fraction is still cut, so 0.996 gives 99%.
QString RKShadowWindowController::opacityText(double opacity)
{
    // Rounded to two decimals first, then cut to the whole percent.
    const int percent = int(QString::asprintf("%1.2f", opacity * 100.0).toDouble());
    return QString::asprintf("%d", percent) + QLatin1Char('%');
}

// With several panels the controls show the first one's values. Without a shadow-editing panel or
// a window the controls are left as they were.
void RKShadowWindowController::updateShadowWindow()
{
    const QList<RKShadowStyleEditing *> found = editors();
    if (found.isEmpty() || !mShadowWindow)
        return;
    const QVariantMap style = found.first()->shadowStyle();
    // Raised until the last control is set, because each setValue that changes a slider emits
    // valueChanged at once. Without it a panel's offset of 2.7 would be overwritten by the 2 that
    // the slider can show.
    mRefreshing = true;
    const QVariant colour = style.value(kShadowColorKey);
    // A style without a usable colour leaves the well as it is.
    if (colour.canConvert<platform::Color>() && colour.isValid())
        mShadowColorWell->setColor(colour.value<platform::Color>());
    // Cuts toward zero to fit the whole-number sliders: 2.7 shows as 2 and -2.7 as -2. A missing
    // key reads as 0.
    const auto whole = [&style](const QString &key) { return int(style.value(key).toDouble()); };
    mHorizontalOffsetSlider->setValue(whole(kShadowHorizontalOffsetKey));
    mHorizontalOffsetField->setText(QString::number(whole(kShadowHorizontalOffsetKey)));
    mVerticalOffsetSlider->setValue(whole(kShadowVerticalOffsetKey));
    mVerticalOffsetField->setText(QString::number(whole(kShadowVerticalOffsetKey)));
    const double opacity = style.value(kShadowOpacityKey).toDouble();
    // Rounded, not cut: 0.57 held as a float is about 0.56999999, which gives 569.99999 here and
    // has to land on 570, not 569.
    mOpacitySlider->setValue(qRound(opacity * kOpacitySteps));
    mOpacityField->setText(opacityText(opacity));
    mBlurSlider->setValue(whole(kShadowBlurkey));
    mBlurField->setText(QString::number(whole(kShadowBlurkey)));
    mRefreshing = false;
}

// The lock test depends on the length of mPropHandlerList, not on the number of editors found. Two
// listed panels of which one edits shadows still take the loop below, where no lock is tested.
void RKShadowWindowController::applyToPanels(const std::function<void(RKShadowStyleEditing &)> &change)
{
    const QList<RKShadowStyleEditing *> found = editors();
    // A single panel showing a locked object keeps its shadow, whichever value changes.
    if (mPropHandlerList.size() == 1) {
        if (!found.isEmpty() && !found.first()->shadowIsLocked())
            change(*found.first());
        return;
    }
    for (RKShadowStyleEditing *editor : found)
        change(*editor);
}

// Writes the field itself because updateShadowWindow is not called on this path. The field is null
// when no window exists, and the panels still get the value.
void RKShadowWindowController::setHorizontalDepth(int value)
{
    if (mHorizontalOffsetField)
        mHorizontalOffsetField->setText(QString::number(value));
    // The bindings have to be in place before the panels are written, since they carry the value
    // to the selected objects, and they go afterwards so that the selection does not stay tied to
    // the panels. The vertical, opacity, blur and colour setters keep the same order.
    bindToProperty(true, QStringLiteral("horizontalOffset"));
    applyToPanels([value](RKShadowStyleEditing &panel) { panel.setShadowHorizontalOffset(float(value)); });
    bindToProperty(false, QStringLiteral("horizontalOffset"));
}

void RKShadowWindowController::setVerticalDepth(int value)
{
    if (mVerticalOffsetField)
        mVerticalOffsetField->setText(QString::number(value));
    bindToProperty(true, QStringLiteral("verticalOffset"));
    applyToPanels([value](RKShadowStyleEditing &panel) { panel.setShadowVericalOffset(float(value)); });
    bindToProperty(false, QStringLiteral("verticalOffset"));
}

// Takes the fraction, not the slider position. The text is made from the double, while the panels
// get it narrowed to float.
void RKShadowWindowController::setOpacity(double opacity)
{
    if (mOpacityField)
        mOpacityField->setText(opacityText(opacity));
    bindToProperty(true, QStringLiteral("shadowOpacity"));
    applyToPanels([opacity](RKShadowStyleEditing &panel) { panel.setShadowOpacity(float(opacity)); });
    bindToProperty(false, QStringLiteral("shadowOpacity"));
}

void RKShadowWindowController::setBlurRadius(int value)
{
    if (mBlurField)
        mBlurField->setText(QString::number(value));
    bindToProperty(true, QStringLiteral("shadowBlurRadius"));
    applyToPanels([value](RKShadowStyleEditing &panel) { panel.setShadowBlur(float(value)); });
    bindToProperty(false, QStringLiteral("shadowBlurRadius"));
}

// The lambda may hold the colour by reference because applyToPanels calls it before returning.
void RKShadowWindowController::setShadowColor(const platform::Color &color)
{
    bindToProperty(true, QStringLiteral("shadowColor"));
    applyToPanels([&color](RKShadowStyleEditing &panel) { panel.setShadowStyleColor(color); });
    bindToProperty(false, QStringLiteral("shadowColor"));
}

// Starts from the previous copy, so a colour copied earlier stays when this panel's style has
// none. The four numbers are replaced each time; one that the style lacks is stored as an invalid
// value, which paste reads as 0.
void RKShadowWindowController::copyShadowProp()
{
    const QList<RKShadowStyleEditing *> found = editors();
    if (found.isEmpty())
        return;
    const QVariantMap style = found.first()->shadowStyle();
    QVariantMap copy = mShadowCopyPropertiesDict.value_or(QVariantMap());
    if (style.contains(kShadowColorKey))
        copy.insert(kShadowColorKey, style.value(kShadowColorKey));
    for (const QString &key :
         {kShadowHorizontalOffsetKey, kShadowVerticalOffsetKey, kShadowOpacityKey, kShadowBlurkey})
        copy.insert(key, style.value(key));
    mShadowCopyPropertiesDict = copy;
}

// Does nothing until a copy has been made.
void RKShadowWindowController::pasteShadowProp()
{
    if (!mShadowCopyPropertiesDict)
        return;
    const QVariantMap copy = *mShadowCopyPropertiesDict;
    // All five properties are bound before the first value is written. Binding starts the panel's
    // entry from the object's value, so binding a property after writing it would put the old
    // value over the pasted one.
    for (const QString &property : kPasteOrder)
        bindToProperty(true, property);
    applyToPanels([&copy](RKShadowStyleEditing &panel) {
        // A copy without a colour keeps each panel's own.
        const QVariant colour = copy.value(kShadowColorKey);
        if (colour.isValid())
            panel.setShadowStyleColor(colour.value<platform::Color>());
        panel.setShadowBlur(copy.value(kShadowBlurkey).toFloat());
        panel.setShadowOpacity(copy.value(kShadowOpacityKey).toFloat());
        panel.setShadowVericalOffset(copy.value(kShadowVerticalOffsetKey).toFloat());
        panel.setShadowHorizontalOffset(copy.value(kShadowHorizontalOffsetKey).toFloat());
    });
    // This moves the sliders while the bindings are still on. mRefreshing keeps them from calling
    // their setters, each of which would end by removing its property's binding.
    updateShadowWindow();
    for (const QString &property : kPasteOrder)
        bindToProperty(false, property);
}

// Each panel applies its own factory values, so the controls are read back from the first panel
// instead of being set from constants here.
void RKShadowWindowController::resetShadowProp()
{
    for (const QString &property : kPasteOrder)
        bindToProperty(true, property);
    applyToPanels([](RKShadowStyleEditing &panel) { panel.setShadowProperties(); });
    updateShadowWindow();
    for (const QString &property : kPasteOrder)
        bindToProperty(false, property);
}

// Called in pairs with the same property, true before a change and false after it. The second call
// works out objects and paths afresh from the current selection, so the selection and the locks
// have to stay the same in between, or a binding would be left behind.
void RKShadowWindowController::bindToProperty(bool flag, const QString &property)
{
    RKEngine *engine = RKEngine::sharedEngine();
    const QList<std::shared_ptr<RKDrawableObject>> selected = engine->selectedObjects();
    // One selected object (or none) is bound to its panel already by the selection.
    if (selected.size() <= 1)
        return;
    for (const std::shared_ptr<RKDrawableObject> &object : selected) {
        // A locked object gets no binding, so a change to its tool's panel does not reach it this
        // way.
        if (object->isLocked())
            continue;
        // An object whose tool is not found, or whose tool's panel cannot be bound, is skipped,
        // and the rest of the selection still follows.
        const std::shared_ptr<RKTool> tool = engine->getTools().value(object->toolId());
        auto *panel =
            tool ? dynamic_cast<platform::KeyValueObject *>(tool->getPropertiesController().get()) : nullptr;
        if (!panel)
            continue;
        // Some kinds keep their one colour under another property (the brush, as its fill).
        const QString strokeColour = RKAnnotationRegistry::capabilitiesOf(*object).strokeColourProperty;
        const QString objectProperty =
            !strokeColour.isEmpty() && property == QLatin1String("strokeColor") ? strokeColour : property;
        const QString styleKey = mMappedKeys.value(objectProperty);
        if (styleKey.isEmpty())
            continue;
        // For horizontalOffset the path is mShadowPropDict, a dot and the value of
        // kShadowHorizontalOffsetKey; for strokeColor it starts with the dictionary name the
        // tool's panel gives.
        const QString dictionary = kShadowProperties.contains(objectProperty)
                                       ? QStringLiteral("mShadowPropDict")
                                       : tool->getPropertiesController()->propertyDictionaryName();
        const QString panelPath = dictionary + QLatin1Char('.') + styleKey;
        if (flag) {
            // The panel's entry starts from the object's value, then the object follows the panel.
            panel->bind(panelPath, object.get(), objectProperty);
            object->bind(objectProperty, panel, panelPath);
        } else {
            // Uses the same path and property as the bind above, so both directions are taken off.
            panel->unbind(panelPath);
            object->unbind(objectProperty);
        }
    }
}
