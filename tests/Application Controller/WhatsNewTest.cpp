/*
 * Drives the what's-new controller inside the test process, with a settings domain of its own and
 * a URL opener that records addresses. The launch type decides whether a window appears, and a
 * completion callback tells when the launch may go on: at once if nothing is shown, otherwise when
 * the window is dismissed. Opening the thank-you page is delayed, so the tests wait both for it to
 * happen and for it not to happen. The address and the row texts are checked without showing a
 * window.
 */
#include "Application Controller/RKWhatsNewController.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/AttributedString.h"
#include "support/TestSupport.h"

#include <QFont>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Records the pages opened instead of starting a browser.
class WhatsNew : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings domain is shared by the tests, so a visit recorded by one of them must not
        // be seen by the next.
        mDefaults.removeObjectForKey(kDidVisitWhatsNew);
        RKWhatsNewController::setUrlOpener([this](const QUrl &address) {
            mOpened.append(address);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener belongs to the class and outlives the fixture. The one from SetUp() captures
        // this fixture, so a page opened late would write into a destroyed object if it stayed.
        RKWhatsNewController::setUrlOpener([](const QUrl &) { return true; });
    }

    // A launch-time controller: triggered, its completion counted.
    std::unique_ptr<RKWhatsNewController> trigger(uint64_t launchType)
    {
        auto controller = std::make_unique<RKWhatsNewController>(mDefaults, launchType);
        // For a same-version launch the callback has already run when this returns; for the other
        // launch types it runs when the window is dismissed. A counter, unlike a flag, also shows
        // a second call.
        controller->didTriggerAppLaunch([this] { ++mCompleted; });
        return controller;
    }

    static bool isShown(const RKWhatsNewController &controller)
    {
        // The window may be null as long as nothing has been shown, which counts as not shown.
        return controller.whatsNewWindow() && controller.whatsNewWindow()->isVisible();
    }

    platform::UserDefaults mDefaults{QStringLiteral("test.whatsnew")};
    QList<QUrl> mOpened;
    int mCompleted = 0;
};

TEST_F(WhatsNew, ASameVersionLaunchShowsNothingAndLetsTheChainGoOnAtOnce)
{
    const auto controller = trigger(RKAppStatus::kSameVersionLaunch);
    EXPECT_EQ(mCompleted, 1);
    // Events are processed for the full 3.5 seconds, since a window shown at launch comes with a
    // delay and an immediate check would prove nothing.
    EXPECT_FALSE(testsupport::spinUntil([&] { return isShown(*controller); }, 3500));
    EXPECT_TRUE(mOpened.isEmpty());
}

TEST_F(WhatsNew, AnUpgradeShowsTheWindowLaterAndDismissingItNeverOpensThePage)
{
    const auto controller = trigger(RKAppStatus::kUpgradeLaunch);
    EXPECT_FALSE(isShown(*controller));
    EXPECT_EQ(mCompleted, 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return isShown(*controller); }, 10000));
    EXPECT_FALSE(controller->featureList().isEmpty());
    controller->whatsNewWindow()->findChild<QPushButton *>()->click();
    EXPECT_FALSE(isShown(*controller));
    EXPECT_EQ(mCompleted, 1);
    // The page opens a moment after its button is pressed, so its absence is only shown by
    // waiting.
    EXPECT_FALSE(testsupport::spinUntil([&] { return !mOpened.isEmpty(); }, 1500));
    EXPECT_FALSE(mDefaults.boolForKey(kDidVisitWhatsNew));
}

TEST_F(WhatsNew, TheFirstLaunchOpensTheThankYouPageOnlyWhenItsButtonIsPressed)
{
    {
        // Dismissed: nothing leaves the machine.
        const auto controller = trigger(RKAppStatus::kFirstLaunch);
        ASSERT_TRUE(testsupport::spinUntil([&] { return isShown(*controller); }, 10000));
        controller->gotIt();
        EXPECT_EQ(mCompleted, 1);
    }
    // The controller is already destroyed here, and an opening it had left pending would still be
    // caught.
    EXPECT_FALSE(testsupport::spinUntil([&] { return !mOpened.isEmpty(); }, 1500));
    EXPECT_FALSE(mDefaults.boolForKey(kDidVisitWhatsNew));

    {
        // Opened again from the menu, its thank-you button opens the page a moment later, also when the
        // controller is gone by then, and the window goes.
        RKWhatsNewController again(mDefaults, RKAppStatus::kFirstLaunch);
        bool released = false;
        // Unlike the launch trigger, this shows the window before it returns, so the next line
        // checks without waiting.
        again.showWhatsNewWithCompletionCallback([&] { released = true; });
        ASSERT_TRUE(isShown(again));
        QPushButton *thankYou = nullptr;
        // The thank-you button is told apart by not being the default one; the pointer stays null
        // if there is no such button.
        for (QPushButton *button : again.whatsNewWindow()->findChildren<QPushButton *>())
            if (!button->isDefault())
                thankYou = button;
        ASSERT_TRUE(thankYou);
        thankYou->click();
        EXPECT_FALSE(isShown(again));
        EXPECT_TRUE(released);
        // The click closes the window and runs the callback at once, while the page is still to
        // come after the controller's scope has ended.
        EXPECT_TRUE(mOpened.isEmpty());
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mOpened.isEmpty(); }, 5000));
    ASSERT_EQ(mOpened.size(), 1);
    EXPECT_EQ(mOpened.first().host(), QStringLiteral("www.brightfold.com"));
    EXPECT_EQ(mOpened.first().path(), QStringLiteral("/thank-you/ravik/"));
    EXPECT_TRUE(mDefaults.boolForKey(kDidVisitWhatsNew));
}

TEST_F(WhatsNew, AnotherWindowOfTheProgramBecomingActiveDismissesTheWindowShownAtLaunchOnly)
{
    QWidget other;
    other.resize(200, 100);
    const auto activate = [](QWidget &widget) {
        // Activation is only a request to the window system, so the result has to be waited for.
        widget.show();
        widget.activateWindow();
        return testsupport::spinUntil([&widget] { return widget.isActiveWindow(); }, 5000);
    };
    for (const bool atLaunch : {true, false}) {
        SCOPED_TRACE(atLaunch ? "shown at launch" : "shown without the resign behaviour");
        RKWhatsNewController controller(mDefaults, RKAppStatus::kUpgradeLaunch);
        bool done = false;
        if (atLaunch)
            controller.showWhatsNewWithCompletionCallback([&] { done = true; });
        else
            controller.showWhatsNewWithoutResignBehavior();
        // The window must be active first, or showing the other one would take nothing away from
        // it.
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return controller.whatsNewWindow()->isActiveWindow(); }, 5000));
        ASSERT_TRUE(activate(other));
        // Shown at launch, the window goes and its callback runs; shown without the resign
        // behaviour, it stays and done remains false.
        EXPECT_EQ(isShown(controller), !atLaunch);
        EXPECT_EQ(done, atLaunch);
        // Hidden so that the next round activates it anew.
        other.hide();
    }
}

TEST(WhatsNewAddress, TheQueryCarriesItsKeysInOrderAndOnlyThisProgramsIdentifier)
{
    const QString serial = QStringLiteral("4c4c4544-0042-3510-8052-b4c04f4a3532");
    const QString identifier = RKWhatsNewController::applicationMachineIdentifier(serial);
    // The machine's own id never leaves it: what is sent is derived, fixed for the machine, and 128 bits.
    EXPECT_EQ(identifier.size(), 32);
    EXPECT_FALSE(identifier.contains(QStringLiteral("4c4c4544")));
    EXPECT_EQ(identifier, RKWhatsNewController::applicationMachineIdentifier(serial));
    EXPECT_NE(identifier, RKWhatsNewController::applicationMachineIdentifier(serial + QLatin1Char('0')));
    EXPECT_TRUE(RKWhatsNewController::applicationMachineIdentifier(QString()).isEmpty());

    const QUrl page = RKWhatsNewController::thankYouAddress(identifier, 0, QStringLiteral("2.1"),
                                                            QStringLiteral("zh-Hans"));
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    // The keys in their order; the scrambled identifier is letters and digits (its letters vary per call).
    const QStringList pairs = page.query().split(QLatin1Char('&'));
    ASSERT_EQ(pairs.size(), 4);
    // The pattern is anchored at both ends, so a lower-case letter, a percent escape or a 97th
    // character fails it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^q=[0-9A-Z]{96}$")).match(pairs.at(0)).hasMatch())
        << pairs.at(0).toStdString();
    EXPECT_EQ(pairs.mid(1), (QStringList{QStringLiteral("aps=0"), QStringLiteral("apv=2.1"),
                                         QStringLiteral("lang=zh-Hans")}));
    // Without an identifier the page opens without a query.
    EXPECT_FALSE(
        RKWhatsNewController::thankYouAddress(QString(), 0, QStringLiteral("2.1"), QStringLiteral("en"))
            .hasQuery());
    // A value with the query's own signs cannot add a key.
    const QUrlQuery odd(
        RKWhatsNewController::thankYouAddress(identifier, 0, QStringLiteral("2&aps=1"), QStringLiteral("en"))
            .query());
    // Left unescaped, the version "2&aps=1" would split into apv=2 and a second aps, and the list
    // would hold 0 and 1.
    EXPECT_EQ(odd.allQueryItemValues(QStringLiteral("aps")), QStringList{QStringLiteral("0")});
}

TEST_F(WhatsNew, ARowsPhraseIsLargerThanTheRestAndTheRowIsAsHighAsItsText)
{
    RKWhatsNewController controller(mDefaults, RKAppStatus::kSameVersionLaunch);
    ASSERT_FALSE(controller.featureList().isEmpty());
    // The first row of the bundle's list: its phrase stands out, the rest of the row does not.
    const platform::AttributedString row = controller.attributedStringAtIndex(0);
    const auto points = [&row](qsizetype at) {
        return row.attributeAtIndex(platform::kFontAttributeName, at).value<QFont>().pointSizeF();
    };
    const qsizetype at = row.string().indexOf(QStringLiteral("kept in your library"));
    // Above 0 means both that the phrase was found, as indexOf() gives -1 otherwise, and that text
    // precedes it, so that offset 0 lies outside the phrase.
    ASSERT_GT(at, 0);
    EXPECT_EQ(points(0), 16.0);
    EXPECT_EQ(points(at), 18.0);
    // The phrase has 20 characters: at + 19 is its last one and at + 20 the first one after it,
    // which pins the end of the larger font exactly.
    EXPECT_EQ(points(at + 19), 18.0);
    EXPECT_EQ(points(at + 20), 16.0);
    EXPECT_TRUE(controller.attributedStringAtIndex(-1).isEmpty());
    // Each row is as high as its text needs at the column's width, plus its padding.
    EXPECT_GT(controller.heightOfRow(0), 25.0 + 16.0);
}

} // namespace
