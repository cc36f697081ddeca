/*
 * Drives the resize sheet as a person would, with key presses, a pop-up choice and button clicks,
 * on a document saved to a temporary package. The fixture saves the document, waits until its
 * original size can be read, makes it the engine's active document and then opens the sheet, in
 * that order. Alerts go to a presenter that records their titles instead of showing them. The
 * tests then compare the fields, the document's size and the alerts, and one checks the static
 * size rule without a sheet.
 */
#include "UI/Editor/RKResizeDocumentController.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/ImageSource.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An active image document of the size, and the alerts the sheet would show.
class ResizeSheet : public ::testing::Test {
protected:
    void open(QSize size)
    {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(200, 100, 50));
        mDocument = std::make_shared<RKImageDocument>();
        mDocument->initializeDocumentMembersWithImage(picture);
        // A saved package, so that the original picture is this one.
        const QString package = mFolder.path() + QStringLiteral("/Shot.ravik");
        ASSERT_TRUE(RKPackageFiles::createPackageFolder(package));
        mDocument->setDocumentPath(package);
        mDocument->setDocumentSaveState(false);
        mDocument->saveDocument();
        // The picture is written by a worker: its size is read once the file is whole, which under a busy
        // machine takes longer than the default wait.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                // The size is read again on each try, because the worker may not have finished the
                // file on the earlier ones. The tests depend on it, as the limit of eight times is
                // measured from the original size.
                mDocument->updateOriginalImageSize();
                return mDocument->originalImageSize() == QSizeF(size);
            },
            30000));
        RKEngine::sharedEngine()->setActiveDocument(mDocument);
        // The presenter answers at once with the default return, so no alert waits for a person.
        // It captures the fixture, so it must be taken off again before the fixture goes.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            mAlerts << alert.title;
            return RKErrorHandler::kDefaultReturn;
        });
        mWindow.show();
        mController.displayResizeDocumentSheetForWindow(&mWindow);
    }
    // The error handler and the engine are shared by the whole process. Without this, later tests
    // would meet a presenter pointing to a destroyed fixture and a document left over from this
    // one.
    void TearDown() override
    {
        RKErrorHandler::sharedErrorHandler()->setPresenter(nullptr);
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
    }
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // One key event per character, so that each is accepted or refused against the text so
        // far, as in real typing. QLineEdit::setText would put the text in without validating it.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
    static void clear(QLineEdit *field)
    {
        // Backspace over a selection counts as an edit by the user and emits textEdited, which a
        // change made through setText does not.
        field->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(field, &del);
    }
    void choose(int tag)
    {
        QComboBox *popUp = mController.imageDimensionsPopUp();
        popUp->setCurrentIndex(popUp->findData(tag));
        // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the
        // signal is sent by hand.
        emit popUp->activated(popUp->currentIndex());
    }

    // Members are destroyed in reverse order, so the folder goes last, after the document, the
    // controller and the window.
    QTemporaryDir mFolder;
    QWidget mWindow;
    RKResizeDocumentController mController;
    std::shared_ptr<RKImageDocument> mDocument;
    QStringList mAlerts;
};

} // namespace

TEST_F(ResizeSheet, StartsWithTheDocumentsSizeAndKeepsTheProportionsWhileTyping)
{
    open(QSize(400, 300));
    EXPECT_EQ(mController.constrainProportionsWidthTextField()->text(), QStringLiteral("400"));
    EXPECT_EQ(mController.constrainProportionsHeightTextField()->text(), QStringLiteral("300"));
    clear(mController.constrainProportionsWidthTextField());
    type(mController.constrainProportionsWidthTextField(), QStringLiteral("200"));
    // 400 by 300 is 4 to 3, so a width of 200 gives a height of 150.
    EXPECT_EQ(mController.constrainProportionsHeightTextField()->text(), QStringLiteral("150"));
    EXPECT_TRUE(mController.resizeButton()->isEnabled());
    clear(mController.constrainProportionsWidthTextField());
    EXPECT_FALSE(mController.resizeButton()->isEnabled());
}

TEST_F(ResizeSheet, RefusesNumbersBeyondEightTimesTheOriginalAndExponentsThatReadAsSmallIntegers)
{
    open(QSize(400, 300));
    QLineEdit *width = mController.constrainProportionsWidthTextField();
    clear(width);
    // The exponent is refused as it is typed, so what stands is a plain number.
    type(width, QStringLiteral("1e9"));
    EXPECT_EQ(width->text(), QStringLiteral("19"));
    clear(width);
    // Eight times 400 is 3200. The digits up to 3200 are taken one by one, and the last one is
    // refused because 32001 is over the limit.
    type(width, QStringLiteral("32001"));
    EXPECT_EQ(width->text(), QStringLiteral("3200"));
    choose(RKResizeDocumentController::kPercentage);
    QLineEdit *percent = mController.percentageTextField();
    // The limit in percent is 800, so 80 stands and the 1 that would make 801 is refused.
    clear(percent);
    type(percent, QStringLiteral("801"));
    EXPECT_EQ(percent->text(), QStringLiteral("80"));
}

TEST_F(ResizeSheet, APercentageResizesFlattensAndAnnouncesTheResize)
{
    open(QSize(400, 300));
    int announced = 0;
    // The observer listens to this document alone and counts into a local variable, so it is
    // removed before the test ends.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentIsResizedNotification, mDocument.get(),
        [&](const platform::Notification &) { ++announced; });
    choose(RKResizeDocumentController::kPercentage);
    QLineEdit *percent = mController.percentageTextField();
    clear(percent);
    type(percent, QStringLiteral("50"));
    mController.resizeButton()->click();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Half of 400 by 300. The click has done all its work by the time it returns, so nothing is
    // awaited here.
    EXPECT_EQ(mDocument->documentSize(), QSizeF(200, 150));
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(mAlerts.isEmpty());
    EXPECT_FALSE(mController.window()->isVisible());
}

TEST(RKResizeDocumentController, ASizeIsValidOnlyWhenBothSidesAreAtLeastOneAndTheReaderTakesThePictureBack)
{
    struct Case {
        QSizeF size;
        bool valid;
    };
    // The reader's limit is in megabytes and a pixel takes four bytes. 30720 by 17280 pixels come
    // to 2025 MB and 35840 by 20160 to 2756.25 MB. The first expectation is worked out from the
    // limit, while the second assumes a limit below its size.
    const double limitPixels = double(platform::kImageReadLimitMB) * 1024 * 1024 / 4;
    for (const Case &c :
         {Case{{1, 1}, true}, Case{{0, 0}, false}, Case{{0.5, 100}, false}, Case{{100, 0}, false},
          // Six times a 5K picture per side still reads; seven times does not.
          Case{{30720, 17280}, 30720.0 * 17280 <= limitPixels}, Case{{35840, 20160}, false}})
        EXPECT_EQ(RKResizeDocumentController::isValidSize(c.size), c.valid)
            << c.size.width() << "x" << c.size.height();
}

TEST_F(ResizeSheet, AnInvalidSizeShowsTheAlertAndLeavesTheDocumentAsItWas)
{
    open(QSize(400, 300));
    choose(RKResizeDocumentController::kCustom);
    clear(mController.customWidthTextField());
    EXPECT_FALSE(mController.resizeButton()->isEnabled());
    // The command itself checks again, whatever the button showed.
    mController.resizeDocument();
    EXPECT_EQ(mAlerts, QStringList{platform::localized(QStringLiteral("Resize_Error_Title"))});
    EXPECT_EQ(mDocument->documentSize(), QSizeF(400, 300));
}

TEST_F(ResizeSheet, TheQuietResizeOfSaveAsTakesTheSizeAsEnteredAndAnswersWhetherItWasValid)
{
    open(QSize(400, 300));
    choose(RKResizeDocumentController::kCustom);
    clear(mController.customWidthTextField());
    EXPECT_FALSE(mController.didUserUpdateSize());
    // An empty width makes the call answer false, and the same call answers true once 120 has been
    // typed.
    EXPECT_FALSE(mController.resizeDocumentWithoutUIUpdation(mDocument));
    type(mController.customWidthTextField(), QStringLiteral("120"));
    EXPECT_TRUE(mController.didUserUpdateSize());
    EXPECT_TRUE(mController.resizeDocumentWithoutUIUpdation(mDocument));
    // Custom sizes do not keep the proportions: the width becomes 120 and the height stays at 300.
    EXPECT_EQ(mDocument->documentSize(), QSizeF(120, 300));
}
