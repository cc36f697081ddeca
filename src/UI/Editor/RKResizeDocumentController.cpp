/*
 * Builds the resize sheet and scales the active image document to the size entered in it. The size
 * can be given as linked width and height, as a percentage or as two free numbers; enteredSize
 * turns the current mode's fields into a size, isValidSize checks it and applySize changes and
 * saves the document. The box with the mode menu and fields can also move into another panel's
 * accessory view and must be taken back before that panel goes. Fields filled by code are guarded
 * by mUpdatingPartner, so that they do not recompute each other.
 */
#include "UI/Editor/RKResizeDocumentController.h"

#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/ImageSource.h"
#include "UI/RKDimensionFormatter.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKPercentageFormatter.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

Q_LOGGING_CATEGORY(lcResize, "ravik.effects.resize")

namespace {

// Text that is empty or not a plain number reads as 0, which isValidSize later refuses.
double numberIn(const QLineEdit *field)
{
    return field->text().toDouble();
}

// Halves away from zero, in single precision, as the sheet's own resize does.
double nearestWhole(double value)
{
    // For example 332.5 becomes 333, while 0.4 becomes 0 and is refused as a size.
    return double(std::round(float(value)));
}

QLineEdit *pixelField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(90);
    return field;
}

} // namespace

RKResizeDocumentController::RKResizeDocumentController(QObject *parent) : QObject(parent)
{
    buildInterface();
}

RKResizeDocumentController::~RKResizeDocumentController()
{
    // The sheet may belong to the main window by now, which then deletes it.
    delete mResizeDocumentWindow.data();
}

void RKResizeDocumentController::buildInterface()
{
    // Made without a parent, so this controller owns it until displayResizeDocumentSheetForWindow
    // puts it under a window.
    mResizeDocumentWindow = new QDialog;
    mResizeDocumentWindow->setObjectName(QStringLiteral("ImageResize"));
    mResizeDocumentWindow->setWindowTitle(QStringLiteral("Resize Image"));
    auto *sheetLayout = new QVBoxLayout(mResizeDocumentWindow);

    // Holds the mode menu and the field pages in one widget, so that both move together into an
    // accessory view. The buttons stay behind in the sheet.
    mDimensionsView = new QWidget(mResizeDocumentWindow);
    auto *boxLayout = new QVBoxLayout(mDimensionsView);
    mImageDimensionsPopUp = new QComboBox(mDimensionsView);
    // Each entry carries its mode as item data, and currentMode reads it from there rather than
    // from the position in the menu.
    mImageDimensionsPopUp->addItem(QStringLiteral("Keep proportions"), kKeepProportions);
    mImageDimensionsPopUp->addItem(QStringLiteral("Percentage"), kPercentage);
    mImageDimensionsPopUp->addItem(QStringLiteral("Custom"), kCustom);
    boxLayout->addWidget(mImageDimensionsPopUp);

    // The mode value is used directly as the page index, so pages must be added in the order of
    // the mode values.
    mTabView = new QStackedWidget(mDimensionsView);
    const QString pixel = platform::localized(QStringLiteral("PIXEL"));
    // Keep proportions: width and height joined by the link symbol.
    auto *linked = new QWidget(mTabView);
    auto *linkedLayout = new QGridLayout(linked);
    mConstrainProportionsWidthTextField = pixelField(linked);
    mConstrainProportionsHeightTextField = pixelField(linked);
    mLinkImage = new QLabel(QStringLiteral("\u2194"), linked);
    linkedLayout->addWidget(new QLabel(QStringLiteral("Width:"), linked), 0, 0);
    linkedLayout->addWidget(mConstrainProportionsWidthTextField, 0, 1);
    linkedLayout->addWidget(new QLabel(pixel, linked), 0, 2);
    linkedLayout->addWidget(mLinkImage, 0, 3, 2, 1);
    linkedLayout->addWidget(new QLabel(QStringLiteral("Height:"), linked), 1, 0);
    linkedLayout->addWidget(mConstrainProportionsHeightTextField, 1, 1);
    linkedLayout->addWidget(new QLabel(pixel, linked), 1, 2);
    mTabView->addWidget(linked);
    // Percentage.
    auto *percent = new QWidget(mTabView);
    auto *percentLayout = new QHBoxLayout(percent);
    mPercentageTextField = pixelField(percent);
    percentLayout->addWidget(mPercentageTextField);
    percentLayout->addWidget(new QLabel(QStringLiteral("%"), percent));
    percentLayout->addStretch();
    mTabView->addWidget(percent);
    // Custom.
    auto *custom = new QWidget(mTabView);
    auto *customLayout = new QGridLayout(custom);
    mCustomWidthTextField = pixelField(custom);
    mCustomHeightTextField = pixelField(custom);
    customLayout->addWidget(new QLabel(QStringLiteral("Width:"), custom), 0, 0);
    customLayout->addWidget(mCustomWidthTextField, 0, 1);
    customLayout->addWidget(new QLabel(pixel, custom), 0, 2);
    customLayout->addWidget(new QLabel(QStringLiteral("Height:"), custom), 1, 0);
    customLayout->addWidget(mCustomHeightTextField, 1, 1);
    customLayout->addWidget(new QLabel(pixel, custom), 1, 2);
    mTabView->addWidget(custom);
    boxLayout->addWidget(mTabView);
    sheetLayout->addWidget(mDimensionsView);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    mCancelButton = new QPushButton(platform::localized(QStringLiteral("Cancel")), mResizeDocumentWindow);
    mResizeButton = new QPushButton(QStringLiteral("Resize"), mResizeDocumentWindow);
    mResizeButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mResizeButton);
    sheetLayout->addLayout(buttons);

    // Each field its own formatter.
    mLinkedWidthFormatter = new RKDimensionFormatter(this);
    mLinkedHeightFormatter = new RKDimensionFormatter(this);
    mCustomWidthFormatter = new RKDimensionFormatter(this);
    mCustomHeightFormatter = new RKDimensionFormatter(this);
    mPercentageFormatter = new RKPercentageFormatter(this);
    mConstrainProportionsWidthTextField->setValidator(mLinkedWidthFormatter);
    mConstrainProportionsHeightTextField->setValidator(mLinkedHeightFormatter);
    mCustomWidthTextField->setValidator(mCustomWidthFormatter);
    mCustomHeightTextField->setValidator(mCustomHeightFormatter);
    mPercentageTextField->setValidator(mPercentageFormatter);

    // activated comes from a choice made by the person, not from setCurrentIndex, so
    // doInitialSettings can reset the menu without running selectImageDimensions.
    connect(mImageDimensionsPopUp, &QComboBox::activated, this,
            [this](int index) { selectImageDimensions(mImageDimensionsPopUp->itemData(index).toInt()); });
    // textChanged also fires for setText, which is why code that fills the fields raises
    // mUpdatingPartner first.
    for (QLineEdit *field : {mConstrainProportionsWidthTextField, mConstrainProportionsHeightTextField,
                             mPercentageTextField, mCustomWidthTextField, mCustomHeightTextField})
        connect(field, &QLineEdit::textChanged, this, [this, field] { controlTextDidChange(field); });
    connect(mResizeButton, &QPushButton::clicked, this, &RKResizeDocumentController::resizeDocument);
    connect(mCancelButton, &QPushButton::clicked, this, &RKResizeDocumentController::cancel);
    mImageDimensionsPopUp->setCurrentIndex(0);
    mTabView->setCurrentIndex(0);
}

// Null when no document is active or when the active one is not an image, so callers check before
// use.
std::shared_ptr<RKImageDocument> RKResizeDocumentController::activeDocument() const
{
    return std::dynamic_pointer_cast<RKImageDocument>(RKEngine::sharedEngine()->getActiveDocument());
}

int RKResizeDocumentController::currentMode() const
{
    return mImageDimensionsPopUp->currentData().toInt();
}

// The limits count from the original size, not the current one, so shrinking a picture does not
// lower how far it can be enlarged again. Only the formatters of the given mode are set.
void RKResizeDocumentController::setMaxima(int tag, QSizeF current, QSizeF original)
{
    const double maxW = std::trunc(original.width()) * kMaximumScale;
    const double maxH = std::trunc(original.height()) * kMaximumScale;
    if (tag == kKeepProportions) {
        mLinkedWidthFormatter->setMaximumNumber(int64_t(maxW));
        mLinkedHeightFormatter->setMaximumNumber(int64_t(maxH));
    } else if (tag == kCustom) {
        mCustomWidthFormatter->setMaximumNumber(int64_t(maxW));
        mCustomHeightFormatter->setMaximumNumber(int64_t(maxH));
    } else if (tag == kPercentage && current.width() > 0 && current.height() > 0) {
        // One percentage applies to both sides, so the side with less room decides. With limits of
        // 4000 by 3000 and a current size of 1000 by 600 the ratios are 4 and 5, and the maximum
        // becomes 400 percent.
        mPercentageFormatter->setMaximumNumber(
            int64_t(std::min(maxW / current.width(), maxH / current.height()) * 100));
    }
}

// Puts the box back to linked width and height at the document's current size each time it is
// shown. Without an image document the fields keep their old text.
void RKResizeDocumentController::doInitialSettings()
{
    // Qt hides a widget when its parent changes, so a box that has just been moved has to be shown
    // again.
    hideDimensionsView(false);
    mImageDimensionsPopUp->setCurrentIndex(mImageDimensionsPopUp->findData(kKeepProportions));
    mTabView->setCurrentIndex(kKeepProportions);
    const std::shared_ptr<RKImageDocument> document = activeDocument();
    if (!document)
        return;
    const QSizeF current = document->documentSize();
    document->updateOriginalImageSize();
    // The limits come before the texts, because setText runs the field's validator, which would
    // otherwise still hold the previous document's limits.
    setMaxima(kKeepProportions, current, document->originalImageSize());
    // Without the guard, filling in the width would recompute the height from the ratio of the
    // previous document.
    mUpdatingPartner = true;
    mConstrainProportionsWidthTextField->setText(RKNumberFormatter::stringForObjectValue(current.width()));
    mConstrainProportionsHeightTextField->setText(RKNumberFormatter::stringForObjectValue(current.height()));
    mUpdatingPartner = false;
    // The guarded setText calls skip the button's validation, so a button left disabled by an
    // emptied field is enabled here.
    mResizeButton->setEnabled(true);
    mLinkImage->show();
    // A size of 1920 by 1080 gives about 1.78. Zero marks an unknown ratio, and
    // controlTextDidChange then does not divide by it.
    mAspectRatio = current.height() > 0 ? current.width() / current.height() : 0.0;
}

// Shows the page of the chosen mode and fills it afresh from the document, so numbers typed in
// another mode are not carried over.
void RKResizeDocumentController::selectImageDimensions(int tag)
{
    // Clamped so that a tag outside the pages still shows an existing one.
    mTabView->setCurrentIndex(std::clamp(tag, 0, mTabView->count() - 1));
    mResizeButton->setEnabled(true);
    const std::shared_ptr<RKImageDocument> document = activeDocument();
    if (!document)
        return;
    const QSizeF current = document->documentSize();
    document->updateOriginalImageSize();
    const QSizeF original = document->originalImageSize();
    setMaxima(tag, current, original);
    mUpdatingPartner = true;
    if (tag == kCustom) {
        mLinkImage->hide();
        mCustomWidthTextField->setText(RKNumberFormatter::stringForObjectValue(current.width()));
        mCustomHeightTextField->setText(RKNumberFormatter::stringForObjectValue(current.height()));
    } else if (tag == kPercentage) {
        mLinkImage->hide();
        // Percentages are relative to the current size, so 100 means no change.
        mPercentageTextField->setText(QStringLiteral("100"));
    } else if (tag == kKeepProportions) {
        mConstrainProportionsWidthTextField->setText(
            RKNumberFormatter::stringForObjectValue(current.width()));
        mConstrainProportionsHeightTextField->setText(
            RKNumberFormatter::stringForObjectValue(current.height()));
        mAspectRatio = current.height() > 0 ? current.width() / current.height() : 0.0;
        mLinkImage->show();
    }
    mUpdatingPartner = false;
}

// Runs on each text change and, in the linked mode, works out the other side from the edited one.
// An emptied field leaves its partner as it was and the button is disabled below.
void RKResizeDocumentController::controlTextDidChange(QLineEdit *field)
{
    if (mUpdatingPartner)
        return;
    // The partner shows the linked value as it is, fraction and all; it does not pass through its formatter.
    mUpdatingPartner = true;
    // At 600 by 400 the ratio is 1.5, so typing a width of 900 gives a height of 600, and 1000
    // gives 666.666666667, written with 12 significant digits.
    if (field == mConstrainProportionsWidthTextField && !field->text().isEmpty() && mAspectRatio > 0) {
        const QSignalBlocker blocker(mConstrainProportionsHeightTextField);
        // Taken off while the text is set, so the formatter cannot alter or refuse the fraction,
        // and put back for the person's own typing.
        mConstrainProportionsHeightTextField->setValidator(nullptr);
        mConstrainProportionsHeightTextField->setText(
            QString::number(numberIn(field) / mAspectRatio, 'g', 12));
        mConstrainProportionsHeightTextField->setValidator(mLinkedHeightFormatter);
    } else if (field == mConstrainProportionsHeightTextField && !field->text().isEmpty()) {
        // The same link the other way round: height times ratio gives the width.
        const QSignalBlocker blocker(mConstrainProportionsWidthTextField);
        mConstrainProportionsWidthTextField->setValidator(nullptr);
        mConstrainProportionsWidthTextField->setText(
            QString::number(numberIn(field) * mAspectRatio, 'g', 12));
        mConstrainProportionsWidthTextField->setValidator(mLinkedWidthFormatter);
    }
    mUpdatingPartner = false;
    validateResizeButtonForTextfield(field);
}

// Checks for empty fields alone; whether the size is possible is decided when it is applied. In
// the linked mode the edited field is enough, as its partner is derived from it, while custom
// needs both.
void RKResizeDocumentController::validateResizeButtonForTextfield(QLineEdit *field)
{
    const int mode = currentMode();
    if (mode == kCustom)
        mResizeButton->setEnabled(!mCustomWidthTextField->text().isEmpty() &&
                                  !mCustomHeightTextField->text().isEmpty());
    else if (mode == kKeepProportions || mode == kPercentage)
        mResizeButton->setEnabled(!field->text().isEmpty());
}

// Reads the size from the fields of the current mode. An unknown mode gives 0 by 0, which
// isValidSize refuses.
QSizeF RKResizeDocumentController::enteredSize(QSizeF current, bool rounded) const
{
    QSizeF size;
    switch (currentMode()) {
    case kCustom:
        size = QSizeF(numberIn(mCustomWidthTextField), numberIn(mCustomHeightTextField));
        break;
    case kPercentage: {
        // The fraction of a percentage is dropped: 50.7 counts as 50, so 501 by 333 becomes 250.5
        // by 166.5, and 251 by 167 when rounded.
        const double p = std::trunc(numberIn(mPercentageTextField));
        size = QSizeF(current.width() * p / 100, current.height() * p / 100);
        break;
    }
    case kKeepProportions:
        size = QSizeF(numberIn(mConstrainProportionsWidthTextField),
                      numberIn(mConstrainProportionsHeightTextField));
        break;
    default:
        return QSizeF(0, 0);
    }
    // Custom numbers stay as typed. Derived sizes can carry fractions, so a linked height of
    // 666.666666667 becomes 667.
    if (rounded && currentMode() != kCustom)
        size = QSizeF(nearestWhole(size.width()), nearestWhole(size.height()));
    return size;
}

bool RKResizeDocumentController::isValidSize(QSizeF size)
{
    // A side below one pixel is refused, which also catches empty and unreadable fields.
    if (size.width() < 1 || size.height() < 1)
        return false;
    // A picture larger than the reader takes would be saved but could never be opened again.
    const double bytes = std::ceil(size.width()) * std::ceil(size.height()) * 4;
    // Counted at 4 bytes a pixel with the sides rounded up, as applySize does: 10000.2 by 5000
    // counts as 10001 by 5000, about 191 MB. Working in double keeps huge entries from
    // overflowing.
    return bytes <= double(platform::kImageReadLimitMB) * 1024 * 1024;
}

// Expects a size that has passed isValidSize. Answers true once the document has taken the size
// and saveDocument has been called.
bool RKResizeDocumentController::applySize(RKImageDocument &document, QSizeF size)
{
    // The scaled picture must be possible before anything of the document is flattened or saved.
    const QImage trial(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                       QImage::Format_ARGB32_Premultiplied);
    // QImage comes out null when its memory cannot be had. Nothing of the document has been
    // touched at this point, so it stays as it was.
    if (trial.isNull()) {
        qCWarning(lcResize) << "no memory for a picture of" << size;
        return false;
    }
    document.flattenDocument();
    // A flat picture from before has the old size and must not outlive the resize.
    document.setFlatImage(QImage());
    document.resizeBaseImageWithSize(size);
    // QSizeF compares with a small tolerance, so rounding noise in the numbers does not count as a
    // failure. On a real mismatch saveDocument is not reached.
    if (document.documentSize() != size) {
        qCWarning(lcResize) << "the document did not take the size" << size << "but"
                            << document.documentSize();
        return false;
    }
    document.setDocumentSaveState(false);
    document.saveDocument();
    return true;
}

void RKResizeDocumentController::resizeDocument()
{
    // The sheet is only hidden by this, so its fields and its parent can still be read below.
    mResizeDocumentWindow->done(1);
    const std::shared_ptr<RKImageDocument> document = activeDocument();
    if (!document)
        return;
    const QSizeF current = document->documentSize();
    const QSizeF size = enteredSize(current, true);
    QWidget *mainWindow = mResizeDocumentWindow->parentWidget();
    // An impossible size and a failed resize end in the same message. An unchanged size skips
    // applySize, so the document is neither flattened nor saved for nothing.
    if (!isValidSize(size) || (size != current && !applySize(*document, size))) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("Resize_Error_Title")),
            platform::localized(QStringLiteral("Resize_Error_Msg")),
            platform::localized(QStringLiteral("OK")), QString(), QString(), mainWindow);
        return;
    }
    if (size == current)
        return;
    // The flat picture stands in for the annotations only while the effects are shown: kept with the
    // tools, it would hide every annotation drawn after the resize.
    if (document->selectedAction() == 2) {
        const QImage flat = document->getImageWithType(2);
        if (!flat.isNull() && document->flatImage().isNull())
            document->setFlatImage(flat);
    }
    document->updateThumbnailImage();
    // Earlier undo steps belong to the unflattened picture at its old size and no longer fit.
    document->clearUndoManager();
    // Posted last, so observers find the thumbnail and the undo history already matching the new
    // size.
    platform::NotificationCenter::defaultCenter().post(kDocumentIsResizedNotification, document.get());
}

// Leaves the document alone. The entered numbers need no reset, since doInitialSettings refills
// the fields at the next showing.
void RKResizeDocumentController::cancel()
{
    mResizeDocumentWindow->done(0);
}

// Uses the unrounded size, as resizeDocumentWithoutUIUpdation does, so both judge the same
// numbers.
bool RKResizeDocumentController::didUserUpdateSize() const
{
    const std::shared_ptr<RKImageDocument> document = activeDocument();
    if (!document)
        return false;
    const QSizeF current = document->documentSize();
    const QSizeF size = enteredSize(current, false);
    return isValidSize(size) && size != current;
}

// Applies the fields' size to the document it is given, which need not be the active one. The
// thumbnail, the undo history, the notification and error messages are left to the caller. An
// unchanged size counts as success, without a save.
bool RKResizeDocumentController::resizeDocumentWithoutUIUpdation(
    const std::shared_ptr<RKImageDocument> &document)
{
    if (!document)
        return false;
    const QSizeF current = document->documentSize();
    const QSizeF size = enteredSize(current, false);
    if (!isValidSize(size))
        return false;
    if (size == current)
        return true;
    return applySize(*document, size);
}

void RKResizeDocumentController::takeBackDimensionsView()
{
    if (mDimensionsView->parentWidget() == mResizeDocumentWindow)
        return;
    mDimensionsView->setParent(mResizeDocumentWindow);
    // Position 0 puts the box back above the button row. The cast relies on buildInterface having
    // given the sheet a QVBoxLayout.
    static_cast<QVBoxLayout *>(mResizeDocumentWindow->layout())->insertWidget(0, mDimensionsView);
}

void RKResizeDocumentController::setDimensionViewIsDisplayed(bool displayed)
{
    mDimensionViewIsDisplayed = displayed;
    // The accessory goes with its panel; the box must not go with it.
    if (!displayed)
        takeBackDimensionsView();
}

void RKResizeDocumentController::displayResizeDocumentSheetForWindow(QWidget *window)
{
    // The box may still sit in an accessory view; it has to be home before doInitialSettings shows
    // it, or the sheet would open with its buttons alone.
    takeBackDimensionsView();
    mDimensionViewIsDisplayed = false;
    doInitialSettings();
    // A sheet: window-modal over the main window, not blocking the caller.
    mResizeDocumentWindow->setParent(window, Qt::Dialog);
    // The Qt::Dialog flag passed with the parent keeps the sheet a window of its own; a plain
    // setParent would embed it in the main window.
    mResizeDocumentWindow->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    mResizeDocumentWindow->open();
}

void RKResizeDocumentController::displayResizeOptionsForView(QWidget *accessory)
{
    if (!accessory)
        return;
    // The accessory now owns the box and would delete it along with itself, so
    // setDimensionViewIsDisplayed(false) has to be called while the accessory still exists.
    mDimensionsView->setParent(accessory);
    if (accessory->layout())
        accessory->layout()->addWidget(mDimensionsView);
    // Comes after the move, because changing the parent has hidden the box and this shows it
    // again.
    doInitialSettings();
    mDimensionViewIsDisplayed = true;
}

void RKResizeDocumentController::hideDimensionsView(bool hide)
{
    mDimensionsView->setVisible(!hide);
}
