/*
 * Lets the user set up a text or picture watermark and stamps it into the active document. Kind,
 * text and opacity live in the panel's style, while the picture lives in mImage and joins them
 * only when stamp() builds the action's parameters. controlChanged() and takeWatermarkImage() both
 * end by working out anew whether a watermark is pending. flattenTheImage() needs that flag set
 * before it puts the question, and stamp() clears it once the work is done. mWatermarkType repeats
 * the style's kind and has to be kept in step with it.
 */
#include "UI/Properties/Panels/RKWatermarkPropertiesHandler.h"

#include "Engine/Actions/RKWatermarkAction.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKToolListKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Control = RKPanelField::Control;

constexpr QSize kPreviewSize(64, 48);
const QString kTextRow = QStringLiteral("textRow");
const QString kImageRow = QStringLiteral("imageRow");

QList<RKPanelField> watermarkFields()
{
    RKPanelField type = RKPanelField::make(kWatermarkTypeKey, Control::PopUp, QStringLiteral("Watermark:"));
    type.choices = {{kImageWatermark, platform::localized(QStringLiteral("WATERMARK_IMAGE"))},
                    {kTextWatermark, platform::localized(QStringLiteral("WATERMARK_TEXT"))}};
    type.bindable = false;
    RKPanelField opacity =
        RKPanelField::make(kWatermarkOpacityKey, Control::Slider, QStringLiteral("Opacity:"));
    opacity.minimum = 0;
    opacity.maximum = 100;
    opacity.bindable = false;
    opacity.valueText = [](double value) { return QString::number(int(value)) + QLatin1Char('%'); };
    RKPanelField flatten = RKPanelField::make(RKWatermarkPropertiesHandler::kFlattenButtonKey,
                                              Control::Button, QStringLiteral("Flatten_Ok"));
    flatten.bindable = false;
    return {type, opacity, flatten};
}

} // namespace

RKWatermarkPropertiesHandler::RKWatermarkPropertiesHandler()
    : RKPanel(QStringLiteral("RKWatermarkPropertiesHandler"), QStringLiteral("mWatermarkPropertiesDict"),
              watermarkFields())
{
    setProperties();
}

RKWatermarkPropertiesHandler::~RKWatermarkPropertiesHandler()
{
    // The dialog belongs to the window or to nobody, so it could outlive the panel, and its
    // handler calls back into this object. Deleting it here ends that connection; when no dialog
    // is open the pointer is null and the delete does nothing.
    delete mOpenPanel.data();
}

QVariantMap RKWatermarkPropertiesHandler::storedStyle() const
{
    // The picture chosen is not kept here: its entry stays empty.
    return {{kWatermarkTypeKey, kImageWatermark},
            {kWatermarkTextKey, QVariant()},
            {kWatermarkImageKey, QVariant()},
            {kWatermarkOpacityKey, 20}};
}

QWidget *RKWatermarkPropertiesHandler::propertiesView()
{
    QWidget *view = RKPanel::propertiesView();
    // The text field doubles as the mark that the extra rows are in place. It turns null if the
    // view is destroyed, and the rows are then built again.
    if (mTextNameField)
        return view;
    auto *form = static_cast<QFormLayout *>(view->layout());
    // The text, or the picture and its button, right under the kind.
    mTextNameField = new QLineEdit(view);
    mTextNameField->setObjectName(QStringLiteral("mTextNameField"));
    mTextNameField->setPlaceholderText(platform::localized(QStringLiteral("WATERMARK_TEXT_PLACEHOLDER")));
    // The signal comes on Return and also when the field loses focus, so it can arrive with the
    // text unchanged; the comparison keeps such a case from being written. The field is also the
    // connection's context, which ends the connection with it.
    QObject::connect(mTextNameField, &QLineEdit::editingFinished, mTextNameField, [this] {
        if (mTextNameField->text() != styleValue(kWatermarkTextKey).toString())
            controlChanged(kWatermarkTextKey, mTextNameField->text());
    });
    // The order of the two insertions matters: the text goes in at index 1, so the picture's row
    // at index 2 lands directly below it and the rows that followed the kind move down.
    form->insertRow(1, QStringLiteral("Text:"), mTextNameField);
    auto *imageRow = new QWidget(view);
    imageRow->setObjectName(kImageRow);
    auto *imageLayout = new QHBoxLayout(imageRow);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    mImageView = new QLabel(imageRow);
    mImageView->setObjectName(QStringLiteral("mImageView"));
    mImageView->setFixedSize(kPreviewSize);
    mImageView->setFrameShape(QFrame::StyledPanel);
    mImageView->setAlignment(Qt::AlignCenter);
    mImagePathChooseButton =
        new QPushButton(platform::localized(QStringLiteral("WATERMARK_CHOOSE")), imageRow);
    mImagePathChooseButton->setObjectName(QStringLiteral("mImagePathChooseButton"));
    QObject::connect(mImagePathChooseButton, &QPushButton::clicked, mImagePathChooseButton,
                     [this] { chooseWatermarkImage(); });
    imageLayout->addWidget(mImageView);
    imageLayout->addWidget(mImagePathChooseButton, 1);
    form->insertRow(2, QStringLiteral("Image:"), imageRow);
    // Both rows have just been added visible; this hides the one that does not fit the current
    // kind.
    updateWatermarkPropertyForSelectedType();
    return view;
}

void RKWatermarkPropertiesHandler::updateView()
{
    RKPanel::updateView();
    // Must be renewed before the rows are switched below, which goes by this member and not by the
    // style.
    mWatermarkType = styleValue(kWatermarkTypeKey).toInt();
    // Text still being typed is not overwritten while the field has the focus.
    if (mTextNameField && !mTextNameField->hasFocus())
        mTextNameField->setText(styleValue(kWatermarkTextKey).toString());
    updateWatermarkPropertyForSelectedType();
}

void RKWatermarkPropertiesHandler::updateWatermarkPropertyForSelectedType()
{
    // Without a view there are no rows to switch, and a kind that is neither picture nor text
    // leaves them as they are.
    if (!mTextNameField || (mWatermarkType != kImageWatermark && mWatermarkType != kTextWatermark))
        return;
    auto *form = static_cast<QFormLayout *>(panelView()->layout());
    form->setRowVisible(mTextNameField, mWatermarkType == kTextWatermark);
    // The form knows the row by the widget it was given, which is the button's parent and not the
    // button.
    form->setRowVisible(mImagePathChooseButton->parentWidget(), mWatermarkType == kImageWatermark);
}

void RKWatermarkPropertiesHandler::validatePropertyControls(bool enabled)
{
    RKPanel::validatePropertyControls(enabled);
    // The three pointers have different types, so each is cast to QWidget to share one list. They
    // are null until the view has been built.
    for (QWidget *control : {static_cast<QWidget *>(mTextNameField), static_cast<QWidget *>(mImageView),
                             static_cast<QWidget *>(mImagePathChooseButton)})
        if (control)
            control->setEnabled(enabled);
}

bool RKWatermarkPropertiesHandler::hasWatermark() const
{
    // At an opacity of 0 the stamp would show nothing, so it counts as no watermark. Text made up
    // of spaces counts as none too, and a kind other than text is judged by the picture.
    if (styleValue(kWatermarkOpacityKey).toInt() <= 0)
        return false;
    return mWatermarkType == kTextWatermark ? !styleValue(kWatermarkTextKey).toString().trimmed().isEmpty()
                                            : !mImage.isNull();
}

void RKWatermarkPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The button arrives as a field like the others but has no value to keep, so it returns before
    // anything is written.
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    // The style and mWatermarkType must both be up to date before hasWatermark() reads them at the
    // end. Switching from a filled-in text to the picture kind with no picture chosen, for
    // example, leaves nothing pending.
    write(key, value);
    if (key == kWatermarkTypeKey) {
        mWatermarkType = value.toInt();
        updateWatermarkPropertyForSelectedType();
    }
    // A watermark set up and not yet stamped is pending work, as an effect's preview is.
    setEffectDirty(hasWatermark());
}

void RKWatermarkPropertiesHandler::chooseWatermarkImage()
{
    // One dialog at a time: it deletes itself on closing, which empties the pointer and lets the
    // button open another.
    if (mOpenPanel)
        return;
    QWidget *window = mImagePathChooseButton ? mImagePathChooseButton->window() : nullptr;
    auto *panel = new QFileDialog(window, platform::localized(QStringLiteral("WATERMARK_CHOOSE_TITLE")));
    panel->setObjectName(QStringLiteral("watermarkOpenPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(platform::localized(QStringLiteral("WATERMARK_IMAGE_FILES")) +
                         QStringLiteral(" (*.png *.jpg *.jpeg *.tiff *.tif *.gif *.bmp)"));
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
                     [this](const QString &path) { takeWatermarkImage(path); });
    mOpenPanel = panel;
    // Returns at once; the chosen path comes later through fileSelected, and a cancelled dialog
    // leaves the picture as it was.
    panel->open();
}

void RKWatermarkPropertiesHandler::takeWatermarkImage(const QString &path)
{
    const QFileInfo file(path);
    // A document package is a folder: it stands for the program itself.
    if (file.isDir() && file.suffix() == QLatin1String("ravik"))
        mImage = QImage(platform::Bundle::mainBundle().pathForResource(QStringLiteral("Application_Icon"),
                                                                       QStringLiteral("png")));
    else
        mImage = QImage(path);
    // The preview is a scaled copy, while mImage keeps its full size for the stamp. It fits into
    // 60 by 44, the label less 4 each way, so a 300 by 100 picture is shown at 60 by 20. A null
    // picture clears both preview and tooltip.
    if (mImageView) {
        mImageView->setToolTip(mImage.isNull() ? QString() : file.fileName());
        mImageView->setPixmap(mImage.isNull() ? QPixmap()
                                              : QPixmap::fromImage(mImage.scaled(kPreviewSize - QSize(4, 4),
                                                                                 Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
    }
    // The picture is not part of the style and does not pass through controlChanged(), so the
    // pending state is worked out here.
    setEffectDirty(hasWatermark());
}

void RKWatermarkPropertiesHandler::flattenTheImage()
{
    // What is in the field counts, whether or not it was confirmed with Return.
    if (mTextNameField && mTextNameField->text() != styleValue(kWatermarkTextKey).toString())
        controlChanged(kWatermarkTextKey, mTextNameField->text());
    // The text taken over above has already renewed the pending flag, so this test sees what is in
    // the field now.
    if (!isEffectDirty() || !hasWatermark() || !RKEngine::sharedEngine()->getActiveDocument())
        return;
    // Confirmed, the panel starts afresh; unasked, it keeps its values.
    const bool asks = platform::UserDefaults::standardUserDefaults().boolForKey(kShowFlattenMsg);
    RKFlattenSheet::flattenWithQuestion(
        propertiesView(), [this, asks] { stamp(asks); }, RKFlattenSheet::Suppression::AtOnce);
}

void RKWatermarkPropertiesHandler::stamp(bool reset)
{
    RKEngine *engine = RKEngine::sharedEngine();
    // Asked for again, since the document may have been closed while the question was up.
    const auto document = engine->getActiveDocument();
    if (!document)
        return;
    // A copy, so the picture goes to the action without entering the panel's own style.
    QVariantMap watermark = propertiesDict();
    watermark.insert(kWatermarkImageKey, QVariant::fromValue(mImage));
    // The annotations go into the picture first; the watermark then lies over everything shown.
    engine->flattenDocument(document);
    engine->executeAction(kWatermarkActionId, watermark);
    if (reset)
        setProperties();
    // With the flag cleared, another press of the button does nothing until a control or the
    // picture changes.
    setEffectDirty(false);
}

void ravikRegisterRKWatermarkPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKWatermarkPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(
            std::make_shared<RKWatermarkPropertiesHandler>());
    });
}
