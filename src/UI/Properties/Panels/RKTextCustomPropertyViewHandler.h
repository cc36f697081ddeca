#pragma once

#include "Platform/Graphics/Color.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <utility>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class RKDrawableObject;
class RKColorWell;
class RKTextCustomPropertyhandlerDelegate;

// The text style section that the text, shape, callout and common panels embed: family, face, size,
// alignment, the five text styles and the text colour. It keeps no style of its own: it shows the text
// keys of its owner's style and hands every change of the user's to the owner. Showing a style never
// writes: a stored font name that is no family shows its family, and a style without a colour shows
// black, but the owner's style (and the annotation bound to it) stays as it was.
class RKTextCustomPropertyViewHandler : public QWidget {
    Q_OBJECT

public:
    static inline const QStringList kFontSizes{
        QStringLiteral("9"),  QStringLiteral("10"),  QStringLiteral("11"), QStringLiteral("12"),
        QStringLiteral("13"), QStringLiteral("14"),  QStringLiteral("18"), QStringLiteral("24"),
        QStringLiteral("36"), QStringLiteral("48"),  QStringLiteral("64"), QStringLiteral("72"),
        QStringLiteral("96"), QStringLiteral("144"), QStringLiteral("288")};
    static constexpr int kMinimumFontSize = 9;
    static constexpr int kMaximumFontSize = 288;

    explicit RKTextCustomPropertyViewHandler(RKTextCustomPropertyhandlerDelegate *delegate,
                                             QWidget *parent = nullptr);

    // A new section for the owner, put at the end of a panel's form and showing the style.
    static RKTextCustomPropertyViewHandler *
    addTo(QWidget *panelView, RKTextCustomPropertyhandlerDelegate *owner, const QVariantMap &style);
    // Whether the style key is one the section shows and changes.
    static bool isTextKey(const QString &key);

    QWidget *textPropertyView() { return this; }
    void updateViewWithPropeties(const QVariantMap &style);
    // The text style the text-bearing annotations among these share; where they differ nothing is shown
    // chosen (the size field shows "--"). Tells the owner nothing.
    void checkForTextCommonProperties(const QList<std::shared_ptr<RKDrawableObject>> &annotations);
    void updateTextAlignmentUI();
    void validatePropertyControls(bool enabled);
    static QStringList bindableKeyPathsForPrefix(const QString &prefix);
    void selectCellWithStyle(int64_t style);
    int64_t selectedTextStyle() const;
    void updateActiveStyles();
    // Fills the face pop-up with the family's faces and remembers each face's traits.
    void updateFontSizeMenuForFont(const QString &family);
    const QMap<QString, uint64_t> &activeFontTypeFaces() const { return mActiveFontTypeFaces; }

    QComboBox *familyPopUp() const { return mTextFontPopUpButton; }
    QComboBox *facePopUp() const { return mFontWeightButton; }
    QComboBox *sizePopUp() const { return mFontSizeButton; }
    QSlider *sizeSlider() const { return mFontSizeSliderControl; }
    QLineEdit *sizeField() const { return mFntSizeEditField; }
    QButtonGroup *alignmentCells() const { return mTextAlignmentControl; }
    QButtonGroup *styleCells() const { return mTextStyleSegmentControl; }
    RKColorWell *colorWell() const { return mColorPicker; }
    QLabel *activeStylesField() const { return mActiveStyles; }

private:
    void changeFont();
    void changeFontWeight();
    void changeFontSize(int size);
    void changeFontSizeUsingTextField();
    void changeFontSizeUsingStepper(int index);
    void changeAlignment(int tag);
    void chooseColor(const platform::Color &color);
    void chooseStyle(int tag);
    // The size in the slider, the field and the pop-up (none chosen when it is not one of its items).
    void showSize(int size);
    // The family of a stored font name, for showing only.
    QString familyToShow(const QString &name) const;
    void tell(const QVariant &value, const QString &key);

    RKTextCustomPropertyhandlerDelegate *mPropertyhandlerDelegate = nullptr;
    QMap<QString, uint64_t> mActiveFontTypeFaces;
    QComboBox *mTextFontPopUpButton = nullptr;
    QComboBox *mFontWeightButton = nullptr;
    QComboBox *mFontSizeButton = nullptr;
    QSlider *mFontSizeSliderControl = nullptr;
    QLineEdit *mFntSizeEditField = nullptr;
    QButtonGroup *mTextAlignmentControl = nullptr;
    QButtonGroup *mTextStyleSegmentControl = nullptr;
    RKColorWell *mColorPicker = nullptr;
    QLabel *mActiveStyles = nullptr;
};
