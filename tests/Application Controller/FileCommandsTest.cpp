// The File menu's commands: Open hands the files it can read to the library and reports the others; on the
// document shown, Save only with a document to save, Save As at the document's size or at the size its
// options ask for, Revert to Original after its question unless the question was turned off, and only its
// revert button acts.
#include "Application Controller/RKEditCommands.h"
#include "Application Controller/RKExportCommands.h"
#include "Application Controller/RKFileCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKZoomPopUp.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKResizeDocumentController.h"
#include "UI/PolishedWindow.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults.setObject(false, QStringLiteral("RevertToOriginalStatus"));
        controller = std::make_unique<RKMainUIController>(&window);
        controller->installIn(menu);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(testsupport::spinUntil([&] { return window.isActiveWindow(); }));
    }
    void TearDown() override
    {
        engine->setActiveDocument(nullptr);
        controller.reset();
        defaults.setObject(false, QStringLiteral("RevertToOriginalStatus"));
    }
    // Whether the window's views stand where its layout puts them, once they have slid there.
    bool settled() const
    {
        return testsupport::spinUntil([&] { return controller->mainUIView()->isSettled(); });
    }
    // The item's state as the menu shows it when it opens.
    bool enabled(const char *command)
    {
        QAction *item = menu.item(QString::fromLatin1(command));
        emit menu.menu(RKMainMenu::Menu::File)->aboutToShow();
        return item && item->isEnabled();
    }
    // A saved document with one rectangle drawn on it since, shown in the editor.
    std::shared_ptr<RKImageDocument> shownDocumentWithARectangle()
    {
        QImage picture(60, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Reverted.ravik")), picture);
        document->saveDocument();
        engine->setActiveDocument(document);
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->moveToLocation(QPointF(20, 20));
        shape->setSize(QSizeF(10, 10));
        document->addAnnotation(shape);
        return document;
    }

    // A 30 × 20 library document, saved in its package and shown.
    std::shared_ptr<RKImageDocument> savedDocumentShown(const QString &package, QColor colour)
    {
        QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
        auto document = imagetest::newDocument(folder.filePath(package), picture);
        document->saveDocument();
        engine->setActiveDocument(document);
        return document;
    }

    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    RKEngine *engine = RKEngine::sharedEngine();
    QTemporaryDir folder;
    PolishedWindow window;
    RKMainMenu menu;
    std::unique_ptr<RKMainUIController> controller;
};

TEST_F(FileCommands, SaveIsOfferedOnlyForADocumentShownAndWritesItsPackage)
{
    engine->setActiveDocument(nullptr);
    EXPECT_FALSE(enabled("save:"));
    // Fired by its keys while nothing is shown, it does nothing.
    menu.item(QStringLiteral("save:"))->trigger();

    QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    const QString package = folder.filePath(QStringLiteral("Saved.ravik"));
    auto document = imagetest::newDocument(package, picture);
    engine->setActiveDocument(document);
    EXPECT_TRUE(enabled("save:"));
    EXPECT_FALSE(QFileInfo::exists(package + kRavikXmlFile));
    menu.item(QStringLiteral("save:"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(package + kRavikXmlFile));
}

TEST_F(FileCommands, RevertAsksUnlessTurnedOffAndOnlyItsRevertButtonActs)
{
    struct Case {
        const char *what;
        bool turnedOff;    // "RevertToOriginalStatus" before
        bool answerRevert; // when asked
        bool ticked;       // the question's box
        bool reverted;
        bool turnedOffAfter;
    };
    const Case cases[] = {
        {"cancelled with the box ticked: nothing stored", false, false, true, false, false},
        {"reverted, box off", false, true, false, true, false},
        {"reverted with the box ticked: asked no more", false, true, true, true, true},
        {"turned off: at once", true, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        defaults.setObject(c.turnedOff, QStringLiteral("RevertToOriginalStatus"));
        auto document = shownDocumentWithARectangle();
        ASSERT_EQ(document->getAnnotationWithOutImageOrCanvasOrLockedObject().size(), 1);
        ASSERT_TRUE(enabled("revertToOriginal:"));
        menu.item(QStringLiteral("revertToOriginal:"))->trigger();
        auto *question = qobject_cast<QMessageBox *>(controller->fileCommands()->revertQuestion());
        EXPECT_EQ(question != nullptr, !c.turnedOff);
        if (question) {
            EXPECT_EQ(question->windowModality(), Qt::WindowModal);
            ASSERT_TRUE(question->checkBox());
            EXPECT_FALSE(question->checkBox()->isChecked());
            question->checkBox()->setChecked(c.ticked);
            for (QAbstractButton *button : question->buttons())
                if ((question->buttonRole(button) == QMessageBox::AcceptRole) == c.answerRevert) {
                    button->click();
                    break;
                }
        }
        EXPECT_TRUE(testsupport::spinUntil([&] {
            return document->getAnnotationWithOutImageOrCanvasOrLockedObject().isEmpty() == c.reverted;
        }));
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("RevertToOriginalStatus")), c.turnedOffAfter);
    }
}

} // namespace

namespace {

TEST_F(FileCommands, SaveAsOpensWhereItWasLeftWritesThePictureAndRefusesAFolderItCannotWrite)
{
    const auto document = savedDocumentShown(QStringLiteral("Shot.ravik"), Qt::blue);
    const QString writable = folder.filePath(QStringLiteral("out"));
    // A folder that cannot be written: one that went away while the question was up (permissions
    // would not stop a test run as root).
    const QString locked = folder.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(writable));
    defaults.setObject(writable, QStringLiteral("SaveAsPanelDirectory"));
    defaults.setObject(0, QStringLiteral("FileFormat"));

    struct Case {
        const char *what;
        QString folder; // answered
        int format;
        bool written;
    };
    const Case cases[] = {
        {"a JPEG into the folder it opened in", writable, 1, true},
        {"a PNG, the question opening where the last one was left", writable, 0, true},
        {"the document itself, as a package", writable, 6, true},
        {"a folder that cannot be written", locked, 0, false},
    };
    RKExportCommands::SaveRequest asked;
    QString answerFolder;
    int answerFormat = 0;
    controller->exportCommands()->setSaveQuestion(
        [&](QWidget *, const RKExportCommands::SaveRequest &request, RKExportCommands::SaveAnswer answer) {
            asked = request;
            answer(answerFolder + QStringLiteral("/Shot"), answerFormat, answerFolder);
        });
    QStringList alerts;
    RKErrorHandler::sharedErrorHandler()->setPresenter([&](const RKErrorHandler::Alert &alert) {
        alerts << alert.title;
        return RKErrorHandler::kDefaultReturn;
    });
    // Each export's report, so that none is still writing when the next case (or the test) begins.
    QStringList reported;
    platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, nullptr,
        [&](const platform::Notification &n) {
            if (n.userInfo.value(KProgressType).toInt() == 1 && n.userInfo.value(kStatus).toBool())
                reported << n.userInfo.value(kExportURL).toString();
        },
        this);
    QString lastFolder = writable;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answerFolder = c.folder;
        answerFormat = c.format;
        ASSERT_TRUE(enabled("saveAs:"));
        menu.item(QStringLiteral("saveAs:"))->trigger();
        EXPECT_EQ(asked.title, QStringLiteral("Save As"));
        EXPECT_EQ(asked.folder, lastFolder);
        EXPECT_EQ(asked.name, QStringLiteral("Shot"));
        const QString file = c.folder + QStringList{"/Shot.png", "/Shot.jpg"}.value(c.format, "/Shot.ravik");
        // A package holds the document's picture under its own name.
        const QString written = c.format == 6 ? file + QStringLiteral("/Original/Shot.png") : file;
        if (c.written) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return reported.contains(file); }, 20000));
            EXPECT_EQ(QImage(written).size(), QSize(30, 20));
            EXPECT_EQ(defaults.integerForKey(QStringLiteral("FileFormat")), c.format);
        } else {
            EXPECT_TRUE(testsupport::spinUntil([&] { return !alerts.isEmpty(); }));
            EXPECT_EQ(alerts, QStringList{platform::localized(
                                  QStringLiteral("FOLDER_IS_WRITE_PROTECTED_ERROR_STRING_WHILE_RENAME"))});
            EXPECT_FALSE(QFileInfo::exists(file));
        }
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("SaveAsPanelDirectory")), c.folder);
        lastFolder = c.folder;
    }
    EXPECT_EQ(alerts.size(), 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    RKErrorHandler::sharedErrorHandler()->setPresenter({});
    defaults.removeObjectForKey(QStringLiteral("SaveAsPanelDirectory"));
}

TEST_F(FileCommands, SaveAsAtTheSizeItsOptionsAskForWritesAResizedCopyThatGoesOnceWritten)
{
    const auto document = savedDocumentShown(QStringLiteral("Big.ravik"), Qt::red);
    const QString out = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    defaults.setObject(out, QStringLiteral("SaveAsPanelDirectory"));
    defaults.setObject(0, QStringLiteral("FileFormat"));
    RKResizeDocumentController *resize = controller->editCommands()->sharedResizeDocumentController();

    QStringList reported;
    platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, nullptr,
        [&](const platform::Notification &n) {
            if (n.userInfo.value(KProgressType).toInt() == 1)
                reported << n.userInfo.value(kExportURL).toString();
        },
        this);
    struct Case {
        const char *what;
        int format;
        QSize asked; // empty: the fields left as they opened
        QString file;
        QSize written;
    };
    const Case cases[] = {
        {"a PNG at twice the size", 0, {60, 40}, QStringLiteral("/Big.png"), {60, 40}},
        {"a PNG with the fields as they opened", 0, {}, QStringLiteral("/Same.png"), {30, 20}},
        {"the package: the options are hidden and the document goes as it is",
         6,
         {90, 60},
         QStringLiteral("/Big.ravik"),
         {30, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool optionsShown = false;
        controller->exportCommands()->setSaveQuestion([&](QWidget *,
                                                          const RKExportCommands::SaveRequest &request,
                                                          RKExportCommands::SaveAnswer answer) {
            ASSERT_TRUE(request.accessory);
            ASSERT_TRUE(request.formatChanged);
            request.formatChanged(c.format);
            optionsShown = resize->dimensionsView()->isVisibleTo(request.accessory) &&
                           resize->dimensionsView()->parentWidget() == request.accessory;
            if (!c.asked.isEmpty()) {
                QComboBox *mode = resize->imageDimensionsPopUp();
                mode->setCurrentIndex(mode->findData(RKResizeDocumentController::kCustom));
                resize->selectImageDimensions(RKResizeDocumentController::kCustom);
                resize->customWidthTextField()->setText(QString::number(c.asked.width()));
                resize->customHeightTextField()->setText(QString::number(c.asked.height()));
            }
            answer(out + u'/' + QFileInfo(c.file).completeBaseName(), c.format, out);
        });
        menu.item(QStringLiteral("saveAs:"))->trigger();
        EXPECT_EQ(optionsShown, c.format != 6);
        const QString file = out + c.file;
        ASSERT_TRUE(testsupport::spinUntil([&] { return reported.contains(file); }, 20000));
        const QString picture = c.format == 6 ? file + QStringLiteral("/Original/Big.png") : file;
        EXPECT_EQ(QImage(picture).size(), c.written);
        // The document itself keeps its size, and no copy stays beside it.
        EXPECT_EQ(document->documentSize(), QSizeF(30, 20));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.ravik")}, QDir::Dirs),
                  QStringList{QStringLiteral("Big.ravik")});
        // The size box went back to its sheet when the question closed.
        EXPECT_FALSE(resize->isDimensionViewDisplayed());
    }
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    defaults.removeObjectForKey(QStringLiteral("SaveAsPanelDirectory"));
}

TEST_F(FileCommands, OpenHandsTheFilesItCanReadToTheLibraryAndReportsTheOthersOnce)
{
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString good = folder.filePath(QStringLiteral("Good.png"));
    const QString other = folder.filePath(QStringLiteral("Other.JPG"));
    const QString broken = folder.filePath(QStringLiteral("Broken.png"));
    ASSERT_TRUE(picture.save(good));
    ASSERT_TRUE(picture.save(other, "JPG"));
    QFile text(broken);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QStringList imported;
    controller->fileCommands()->setImporter([&](const QStringList &files) { imported += files; });
    QStringList alerts;
    QString message;
    RKErrorHandler::sharedErrorHandler()->setPresenter([&](const RKErrorHandler::Alert &alert) {
        alerts << alert.title;
        message = alert.message;
        return RKErrorHandler::kDefaultReturn;
    });

    ASSERT_TRUE(enabled("open:"));
    menu.item(QStringLiteral("open:"))->trigger();
    QFileDialog *question = controller->fileCommands()->openQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    // Only what the library takes is offered.
    for (const char *pattern : {"*.png", "*.JPG", "*.tiff", "*.ravik", "*.mov", "*.mp4"})
        EXPECT_TRUE(question->nameFilters().value(0).contains(QString::fromLatin1(pattern))) << pattern;
    EXPECT_FALSE(question->nameFilters().value(0).contains(QStringLiteral("*.txt")));
    // Every item waits while the question is up.
    EXPECT_FALSE(enabled("open:"));
    question->setDirectory(folder.path());
    question->selectFile(QStringLiteral("\"Good.png\" \"Other.JPG\" \"Broken.png\""));
    static_cast<QDialog *>(question)->accept();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !controller->fileCommands()->openQuestion(); }));
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (QStringList{good, other}));
    EXPECT_EQ(alerts, QStringList{platform::localized(QStringLiteral("Import error title"))});
    // The alert names the file it refused, and only that one.
    EXPECT_TRUE(message.contains(QStringLiteral("Broken.png"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Good.png"))) << message.toStdString();

    // Cancelled: nothing goes anywhere.
    imported.clear();
    ASSERT_TRUE(testsupport::spinUntil([&] { return enabled("open:"); }));
    menu.item(QStringLiteral("open:"))->trigger();
    ASSERT_TRUE(controller->fileCommands()->openQuestion());
    controller->fileCommands()->openQuestion()->reject();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !controller->fileCommands()->openQuestion(); }));
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_EQ(alerts.size(), 1);
    RKErrorHandler::sharedErrorHandler()->setPresenter({});
}

} // namespace

namespace {

using MainWindowControls = FileCommands;

// The editor turns its controls off while no document is shown and on once one has loaded: the zoom
// pop-up follows.
TEST_F(MainWindowControls, TheZoomPopUpIsOnlyUsableWhileADocumentIsShown)
{
    EXPECT_FALSE(controller->zoomPopUp()->isEnabled());
    QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Zoomed.ravik")), picture);
    engine->setActiveDocument(document);
    EXPECT_TRUE(testsupport::spinUntil([&] { return controller->zoomPopUp()->isEnabled(); }));
}

} // namespace

namespace {

using MainWindowLayouts = FileCommands;

// Each layout shows the views it names, the document made active while the document view was out of sight
// shows when it comes back, and the items that would act on what a layout hides are off.
TEST_F(MainWindowLayouts, EachLayoutShowsItsViewsAndOffersOnlyTheItemsThatCanAct)
{
    const auto first = savedDocumentShown(QStringLiteral("First.ravik"), Qt::green);
    RKEditorViewController *editor = controller->editorViewController();
    ASSERT_TRUE(testsupport::spinUntil([&] { return editor->currentDocument() == first; }));
    const auto shownIn = [&](const char *command, int tag, QMenu *from) {
        emit from->aboutToShow();
        QAction *item = menu.item(QString::fromLatin1(command), tag);
        return item && item->isEnabled();
    };
    QMenu *view = menu.menu(RKMainMenu::Menu::View);
    QMenu *file = menu.menu(RKMainMenu::Menu::File);
    const struct {
        int layout;
        bool library, documentView;
        bool editing; // the zoom items and the palette's tabs
    } cases[] = {
        {47, true, false, false},
        {46, false, true, true},
        {45, true, true, true},
    };
    std::shared_ptr<RKImageDocument> second;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr,
                                                           {{WindowLayoutKey, c.layout}});
        EXPECT_EQ(controller->windowLayout(), c.layout);
        ASSERT_TRUE(settled());
        EXPECT_EQ(controller->libraryArea()->isVisible(), c.library);
        EXPECT_EQ(controller->documentViews()->isVisible(), c.documentView);
        // Beside the editor the tray is the strip under it; alone it fills the height beside the palette.
        const QRect tray = controller->libraryArea()->geometry(),
                    views = controller->documentViews()->geometry();
        const int height = controller->mainUIView()->height();
        // The strip's grid is one row that scrolls sideways, the library alone's rows scroll up and down.
        RKIKBrowserview *grid = controller->browserViewController()->thumbnailBrowser();
        if (c.library) {
            EXPECT_EQ(grid->isWrapping(), !c.documentView);
            EXPECT_EQ(grid->horizontalScrollBarPolicy(),
                      c.documentView ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            EXPECT_EQ(grid->verticalScrollBarPolicy(),
                      c.documentView ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        }
        if (c.library && c.documentView) {
            EXPECT_EQ(tray.height(), RKMainUIView::kBrowserStripHeight);
            EXPECT_EQ(tray.bottom(), height - 1);
            EXPECT_EQ(views.top(), 0);
            EXPECT_EQ(views.bottom(), tray.top());
        } else if (c.library) {
            EXPECT_EQ(tray.height(), height - 4);
            EXPECT_LT(views.bottom(), 0);
        } else {
            EXPECT_GE(tray.top(), height);
            EXPECT_EQ(views.top(), 0);
        }
        for (const int layout : {45, 46, 47}) {
            EXPECT_EQ(shownIn("windowLayout:", layout, view), layout != c.layout) << layout;
            EXPECT_EQ(menu.item(QStringLiteral("windowLayout:"), layout)->isChecked(), layout == c.layout);
        }
        EXPECT_EQ(shownIn("zoomIn:", 0, view), c.editing);
        // A tab not shown (the column shows the organizer) is offered wherever the editor is.
        EXPECT_EQ(shownIn("selectedTool:", 2, view), c.editing);
        EXPECT_EQ(shownIn("open:", 0, file), true);
        EXPECT_EQ(shownIn("save:", 0, file), true);
        if (c.layout == 47) {
            // A document made active while only the library shows waits for the document view.
            second = savedDocumentShown(QStringLiteral("Second.ravik"), Qt::magenta);
            ASSERT_TRUE(testsupport::spinUntil([&] { return second->isLoaded(); }));
            EXPECT_EQ(editor->currentDocument(), first);
        } else {
            EXPECT_TRUE(testsupport::spinUntil([&] { return editor->currentDocument() == second; }));
        }
    }
    // The same layout again changes nothing; the editor alone (48) leaves every view as it was.
    const QRect tray = controller->libraryArea()->geometry();
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr, {{WindowLayoutKey, 45}});
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr, {{WindowLayoutKey, 48}});
    EXPECT_TRUE(controller->mainUIView()->isSettled());
    EXPECT_TRUE(controller->libraryArea()->isVisible());
    EXPECT_TRUE(controller->documentViews()->isVisible());
    EXPECT_EQ(controller->libraryArea()->geometry(), tray);
}

// The source list stands in the palette's organizer tab, and the panel under the palette keeps its place
// in the column whatever the layout.
TEST_F(MainWindowLayouts, TheSourceListIsInTheOrganizerTabAndThePanelKeepsItsPlaceInEachLayout)
{
    RKPalletteUIController *palette = controller->palletteController();
    EXPECT_TRUE(palette->isAncestorOf(controller->libraryViewController()->view()));
    EXPECT_FALSE(controller->libraryArea()->isAncestorOf(controller->libraryViewController()->view()));
    savedDocumentShown(QStringLiteral("Panel.ravik"), Qt::green);
    palette->selectedTool(RKPalletteUIController::Tools);
    palette->toolButton(1001)->click();
    auto *panel = palette->findChild<QWidget *>(QStringLiteral("panelScroller"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(settled());
    const QRect place = panel->geometry();
    ASSERT_FALSE(place.isEmpty());
    for (const int layout : {47, 45, 46, 45}) {
        SCOPED_TRACE(layout);
        platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr,
                                                           {{WindowLayoutKey, layout}});
        ASSERT_TRUE(settled());
        EXPECT_EQ(panel->geometry(), place);
        EXPECT_TRUE(panel->isVisible());
    }
}

// The view toggle switches between the library beside the editor and the library alone, and is ready
// for the way back each time; the trash shows in the library alone with the toggle gone until another
// collection is chosen.
TEST_F(MainWindowLayouts, TheViewToggleSwitchesBothWaysAndTheTrashShowsInTheLibraryAloneWithoutIt)
{
    QToolButton *toggle = controller->toggleButton();
    const auto select = [](int type) {
        platform::NotificationCenter::defaultCenter().post(
            RKLibrarySelectionDidChangeNotification, nullptr,
            {{kCollectionType, type}, {kCollectionKey, QStringLiteral("some-collection")}});
    };
    const auto tag = [&] { return toggle->property("viewToggleTag").toInt(); };
    ASSERT_EQ(controller->windowLayout(), 45);
    EXPECT_EQ(tag(), 47);
    toggle->click();
    EXPECT_EQ(controller->windowLayout(), 47);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(controller->documentViews()->isVisible());
    EXPECT_EQ(tag(), 45);
    toggle->click();
    EXPECT_EQ(controller->windowLayout(), 45);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(controller->documentViews()->isVisible());
    EXPECT_EQ(tag(), 47);

    select(RKCollection::kTrash);
    EXPECT_EQ(controller->windowLayout(), 47);
    EXPECT_FALSE(toggle->isVisibleTo(&window));
    select(RKCollection::kPlain);
    EXPECT_EQ(controller->windowLayout(), 47);
    EXPECT_TRUE(toggle->isVisibleTo(&window));
    EXPECT_EQ(tag(), 45);
}

// The info panel docks beside the window's views on the side away from the palette, from the View menu or
// its button, follows the palette to the other side, waits out of sight in its dock when hidden, and is
// docked again at the next start when it was docked at the last.
TEST_F(MainWindowLayouts, TheInfoPanelDocksAwayFromThePaletteAndIsDockedAgainAtTheNextStart)
{
    defaults.removeObjectForKey(QStringLiteral("IsInfoNeeded"));
    QWidget *panel = controller->infoController()->infoView();
    QWidget *dock = controller->infoDock();
    QWidget *palette = controller->palletteController();
    QWidget *views = controller->mainUIView();
    EXPECT_FALSE(controller->isInfoLoaded());
    EXPECT_FALSE(dock->isVisible());
    const auto moveThePalette = [](int side) {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("ToolsPositionChanged"), nullptr,
                                                           {{QStringLiteral("ToolsPositionKey"), side}});
    };
    const auto laidOut = [&] {
        QCoreApplication::processEvents();
        window.findChild<QWidget *>(QStringLiteral("mainContainer"))->layout()->activate();
        EXPECT_TRUE(settled());
    };
    moveThePalette(1);

    QAction *item = menu.item(QStringLiteral("showInfo:"));
    ASSERT_TRUE(item);
    emit menu.menu(RKMainMenu::Menu::View)->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    laidOut();
    EXPECT_TRUE(controller->isInfoLoaded());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(panel->parentWidget(), dock);
    // It slides in to its full width; the views give it room as the layout follows each step.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        laidOut();
        return dock->width() >= 300;
    }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IsInfoNeeded")), 1);
    EXPECT_TRUE(controller->infoButton()->isChecked());
    EXPECT_EQ(controller->infoButton()->property("artwork").toString(), QStringLiteral("info_sel_up"));
    EXPECT_EQ(controller->infoButton()->toolTip(), platform::localized(QStringLiteral("HIDE_INFO_TOOLTIP")));
    // The palette on the right, the panel on the left; then the other way round.
    EXPECT_LT(dock->geometry().right(), views->geometry().left());
    EXPECT_EQ(palette->geometry().right(), views->width() - 2);
    moveThePalette(0);
    laidOut();
    EXPECT_GT(dock->geometry().left(), views->geometry().right());
    EXPECT_EQ(palette->geometry().left(), 0);
    EXPECT_TRUE(dock->isVisible());

    // Its button hides it: the panel slides out and waits in the hidden dock, and the choice is kept.
    controller->infoButton()->click();
    EXPECT_FALSE(controller->isInfoLoaded());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !dock->isVisible(); }));
    EXPECT_EQ(panel->parentWidget(), dock);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IsInfoNeeded")), 0);
    EXPECT_EQ(controller->infoButton()->property("artwork").toString(), QStringLiteral("info_up"));
    emit menu.menu(RKMainMenu::Menu::View)->aboutToShow();
    EXPECT_FALSE(item->isChecked());

    // Shown at the quit: shown at the next start.
    controller->infoButton()->click();
    controller.reset();
    controller = std::make_unique<RKMainUIController>(&window);
    EXPECT_TRUE(controller->isInfoLoaded());
    EXPECT_TRUE(testsupport::spinUntil([&] { return controller->infoDock()->isVisible(); }));
    defaults.removeObjectForKey(QStringLiteral("IsInfoNeeded"));
    defaults.synchronize();
}

// The grid and cover flow buttons show only in the library alone, each showing which view is up, and
// switch between them.
TEST_F(MainWindowLayouts, TheViewButtonsOfTheLibraryAloneSwitchBetweenTheGridAndTheCoverFlow)
{
    QToolButton *grid = controller->thumbnailButton();
    QToolButton *coverFlow = controller->coverFlowViewButton();
    const auto pictures = [&] {
        return (grid->property("artwork").toString() + QLatin1Char(' ') +
                coverFlow->property("artwork").toString())
            .toStdString();
    };
    EXPECT_FALSE(grid->isVisible());
    EXPECT_FALSE(coverFlow->isVisible());
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr, {{WindowLayoutKey, 47}});
    ASSERT_TRUE(grid->isVisible());
    ASSERT_TRUE(coverFlow->isVisible());
    EXPECT_EQ(pictures(), "thumbnail_down thumbnail_cover_up");
    coverFlow->click();
    EXPECT_EQ(controller->activeBrowserController()->browserViewType(), 1);
    EXPECT_EQ(pictures(), "thumbnail_up thumbnail_cover_down");
    grid->click();
    EXPECT_EQ(controller->activeBrowserController()->browserViewType(), 0);
    EXPECT_EQ(controller->windowLayout(), 47);
    EXPECT_EQ(pictures(), "thumbnail_down thumbnail_cover_up");
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr, {{WindowLayoutKey, 45}});
    EXPECT_FALSE(grid->isVisible());
}

} // namespace
