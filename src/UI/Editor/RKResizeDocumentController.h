#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class RKDimensionFormatter;
class RKImageDocument;
class RKPercentageFormatter;

inline const QString kDocumentIsResizedNotification = QStringLiteral("DocumentIsResizedNotification");

// The resize-image sheet: the active image document's pixel size changed with linked width and height, by a
// percentage, or freely. Its box of controls shows in its own sheet over the main window or inside the
// Save As panel's accessory. A resize flattens the annotations and effects into the base picture, scales
// it and saves the document.
class RKResizeDocumentController : public QObject {
    Q_OBJECT

public:
    // Mode tags of the pop-up, equal to the page index.
    static constexpr int kKeepProportions = 0;
    static constexpr int kPercentage = 1;
    static constexpr int kCustom = 2;
    // Each side may grow to this many times the original picture.
    static constexpr int kMaximumScale = 8;

    explicit RKResizeDocumentController(QObject *parent = nullptr);
    ~RKResizeDocumentController() override;

    void displayResizeDocumentSheetForWindow(QWidget *window);
    void displayResizeOptionsForView(QWidget *accessory);
    void hideDimensionsView(bool hide);
    bool isDimensionViewDisplayed() const { return mDimensionViewIsDisplayed; }
    // Not displayed any more (the Save As panel closes): the box comes back to the sheet, so that it does not
    // go with the panel's accessory.
    void setDimensionViewIsDisplayed(bool displayed);
    void doInitialSettings();

    void selectImageDimensions(int tag);
    void resizeDocument();
    void cancel();
    void controlTextDidChange(QLineEdit *field);
    void validateResizeButtonForTextfield(QLineEdit *field);

    bool didUserUpdateSize() const;
    bool resizeDocumentWithoutUIUpdation(const std::shared_ptr<RKImageDocument> &document);

    // The size the fields ask for, for a document of the given size; rounded to whole pixels when asked.
    QSizeF enteredSize(QSizeF current, bool rounded) const;
    // Not (0, 0), both sides at least 1, and a picture the document reader takes back.
    static bool isValidSize(QSizeF size);

    // The controls, for the main window's owner and for tests.
    QDialog *window() const { return mResizeDocumentWindow; }
    QWidget *dimensionsView() const { return mDimensionsView; }
    QComboBox *imageDimensionsPopUp() const { return mImageDimensionsPopUp; }
    QLineEdit *constrainProportionsWidthTextField() const { return mConstrainProportionsWidthTextField; }
    QLineEdit *constrainProportionsHeightTextField() const { return mConstrainProportionsHeightTextField; }
    QLineEdit *percentageTextField() const { return mPercentageTextField; }
    QLineEdit *customWidthTextField() const { return mCustomWidthTextField; }
    QLineEdit *customHeightTextField() const { return mCustomHeightTextField; }
    QPushButton *resizeButton() const { return mResizeButton; }
    QLabel *linkImage() const { return mLinkImage; }

private:
    void buildInterface();
    void takeBackDimensionsView();
    int currentMode() const;
    std::shared_ptr<RKImageDocument> activeDocument() const;
    // Resizes the document to the size; false, with nothing changed, when the picture cannot be made.
    static bool applySize(RKImageDocument &document, QSizeF size);
    void setMaxima(int tag, QSizeF current, QSizeF original);

    QPointer<QDialog> mResizeDocumentWindow;
    QWidget *mDimensionsView = nullptr;
    QComboBox *mImageDimensionsPopUp = nullptr;
    QStackedWidget *mTabView = nullptr;
    QLineEdit *mConstrainProportionsWidthTextField = nullptr;
    QLineEdit *mConstrainProportionsHeightTextField = nullptr;
    QLabel *mLinkImage = nullptr;
    QLineEdit *mPercentageTextField = nullptr;
    QLineEdit *mCustomWidthTextField = nullptr;
    QLineEdit *mCustomHeightTextField = nullptr;
    QPushButton *mResizeButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    RKDimensionFormatter *mLinkedWidthFormatter = nullptr;
    RKDimensionFormatter *mLinkedHeightFormatter = nullptr;
    RKDimensionFormatter *mCustomWidthFormatter = nullptr;
    RKDimensionFormatter *mCustomHeightFormatter = nullptr;
    RKPercentageFormatter *mPercentageFormatter = nullptr;
    double mAspectRatio = 0.0;
    bool mDimensionViewIsDisplayed = false;
    bool mUpdatingPartner = false;
};
