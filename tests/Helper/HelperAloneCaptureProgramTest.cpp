// The helper on its own, as a person uses it while the main application is not running: its full-screen
// hot key pressed through the X server, and the capture read back from the library as the main
// application reads it.
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/HelperProgramFixture.h"
#include "Helper/RKHelperKeys.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/CIImage.h"
#include "Preferences/RKUserPreferences.h"
#include "support/KeyboardPresser.h"
#include "support/XvfbServer.h"

#include <QFileInfo>

namespace {

constexpr uint32_t kShift = 0xffe1, kSuper = 0xffeb;
const QRgb kDesktop = qRgb(30, 160, 90);

class HelperAloneCapture : public HelperProgram {};

} // namespace

TEST_F(HelperAloneCapture, TheFullScreenHotKeyMakesAPackageAndARowTheLibraryOpensWithThePixels)
{
    auto x = testsupport::XvfbServer::start({QSize(800, 600), true});
    ASSERT_TRUE(x);
    testsupport::XvfbServer::Window window;
    window.rect = QRect(0, 0, 800, 600);
    window.pixel = [](int px, int py) { return px < 400 ? kDesktop : qRgb(200, 200, 40 + py / 4); };
    window.overrideRedirect = true;
    ASSERT_NE(x->createWindow(window), 0u);

    // A library the main application made earlier, and the helper's settings as it last pushed them.
    const QString library = mRuntime.path() + QStringLiteral("/home/Pictures/Ravik/RavikLibrary.libRavik");
    const QString databasePath = library + QStringLiteral("/Database/RavikDatabase.db");
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Database")));
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    ASSERT_EQ(database->createDatabaseAtPath(databasePath), 1);
    database->closeDatabase();
    platform::UserDefaults scratch(QStringLiteral("com.brightfold.Ravik.alone"));
    const QVariantMap hotKeys = RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(scratch);
    const QVariantMap settings{{kHelperCaptureProperties, QVariantMap{{kShowRavikAfterCapture, 0},
                                                                      {kShowFlashLight, 0},
                                                                      {kPlayClickSound, 0},
                                                                      {kCaptureMousePointer, 0},
                                                                      {kHotKeysValues, hotKeys}}},
                               {kPackageLoaction, library},
                               {kPrefixFormat, QStringLiteral("Ravik_Capture ")},
                               {kDocumentNameType, 1}};
    ASSERT_TRUE(QDir().mkpath(QFileInfo(helperSettingsFile()).path()));
    ASSERT_TRUE(platform::PropertyList::writeFile(settings, helperSettingsFile()));

    startHelper(x->displayName());
    // Pressed until the helper has its hot keys (it registers them once it has started).
    const QString images = library + QStringLiteral("/Images");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            if (QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
                testsupport::pressKeys(x->displayName(), {kShift, kSuper, '3'});
            return !QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
        },
        30000));
    // The row is written right after the package moves in; the helper notes it in its settings.
    QString key;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            key = platform::PropertyList::readFile(helperSettingsFile())
                      .toMap()
                      .value(kLastSavedDocumentDetails)
                      .toMap()
                      .value(kDocumentKey)
                      .toString();
            return !key.isEmpty();
        },
        10000));
    const QStringList packages = QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(packages.size(), 1) << "one press, one capture";
    EXPECT_TRUE(packages.first().startsWith(QStringLiteral("Ravik_Capture 20")));

    // The main application opens the library afterwards.
    ASSERT_TRUE(database->openDatabaseAtPath(databasePath));
    ASSERT_TRUE(database->prepareDatabaseForReadAndWrite());
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
    QVariantMap row;
    ASSERT_TRUE(database->readDocumentInfo(row, key));
    EXPECT_EQ(row.value(kDocumentName).toString() + QStringLiteral(".ravik"), packages.first());
    EXPECT_EQ(row.value(kDocumentType).toInt(), 0);
    EXPECT_EQ(row.value(kDocumentMediaType).toInt(), 0);
    EXPECT_FALSE(row.value(kDocumentIsAnnotated).toBool());
    auto document = std::dynamic_pointer_cast<RKImageDocument>(organizer->documentForKey(key));
    ASSERT_TRUE(document);
    organizer->loadDocument(document);
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isLoaded(); }, 15000));
    ASSERT_TRUE(document->getbaseImage());
    const platform::CIImage pixels = document->getbaseImage()->image();
    ASSERT_EQ(pixels.extent().size(), QSizeF(800, 600));
    const QImage read = pixels.render(pixels.extent().toRect());
    EXPECT_EQ(read.pixel(10, 10), kDesktop);
    EXPECT_EQ(read.pixel(390, 590), kDesktop);
    EXPECT_EQ(read.pixel(600, 400), qRgb(200, 200, 140));
    database->closeDatabase();
    organizer->resetLibraryState();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
}
