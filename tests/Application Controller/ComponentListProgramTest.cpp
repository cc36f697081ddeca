/*
 * Launches the built program and checks how it starts when an installed component matches the
 * stored service information. The bundle and the user defaults are laid out first, because the
 * launched process finds them from outside the test. After that the test follows the windows on
 * the server's display: list, key press, main window, then the end of the program.
 */
#include "Application Controller/RKComponentValidator.h"
#include "Application Controller/RavikProgramFixture.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using ravikprogram::kRavikId;

class ComponentList : public ravikprogram::RavikSession {};

} // namespace

// A component known to break capturing lies where the service information says: the program lists it
// before its main window comes, and Return on the list's OK lets it go on.
TEST_F(ComponentList, AKnownBadComponentIsListedAtStartUntilOKAndThenTheProgramGoesOn)
{
    const QString component = path("home") + QStringLiteral("/codecs/Grabber.component");
    ASSERT_TRUE(QDir().mkpath(component));
    // Version and identifier equal those in the entry stored below; with another identifier or a
    // newer version the list would not come.
    ASSERT_TRUE(platform::PropertyList::writeFile(
        QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("1.0")},
                    {QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.grabber")}},
        component + QStringLiteral("/Info.plist")));
    {
        // The block ends this object's life before the launch, and a failed synchronize() stops
        // the test before the program starts.
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(QVariantMap{{QStringLiteral("ServiceInfoVersion"), QStringLiteral("1.0")},
                                       {QStringLiteral("IncompatibleComponentsInfo"),
                                        QVariantList{RKComponentValidator::componentInfoWithName(
                                            QStringLiteral("Grabber"), {component}, QStringLiteral("1.0"),
                                            QStringLiteral("org.example.grabber"), QString())}}},
                           kServiceInfo);
        ASSERT_TRUE(defaults.synchronize());
    }
    constexpr uint32_t kReturnKey = 0xff0d;
    const QString title = QStringLiteral("Components that keep Ravik from working");

    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(testsupport::waitForReadyWindow(mServer->displayName(), title).id != 0);
    // This must be asked before the key press, as afterwards the main window is expected.
    EXPECT_FALSE(windowNamedRavikIsShown());
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedRavikIsShown(); }, 30000));
    EXPECT_FALSE(windowNamedIsShown(title));
    ASSERT_TRUE(terminateRavik(60000));
}
