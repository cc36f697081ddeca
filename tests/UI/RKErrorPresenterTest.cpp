#include "UI/RKErrorPresenter.h"

#include "support/FakeNotifications.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A private session bus with a notification service on it, and the presenter installed as in the programs.
class ErrorPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mBus.address().isEmpty());
        mService = std::make_unique<testsupport::BusService>(mBus.address(), mNotifications,
                                                             QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"));
        ASSERT_TRUE(mService->registered());
        mPresenter = RKErrorPresenter::install();
    }
    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
        platform::setErrorPresenter(nullptr);
    }

    // A window the person works in, or one floating over the desktop as the capture overlays do.
    static std::unique_ptr<QWidget> shownWindow(bool overlay)
    {
        auto window = std::make_unique<QWidget>(nullptr, overlay ? Qt::Window | Qt::FramelessWindowHint |
                                                                       Qt::X11BypassWindowManagerHint
                                                                 : Qt::Window);
        window->resize(300, 200);
        window->show();
        return window;
    }
    bool alertShownOver(const QWidget *window, const QString &message) const
    {
        const QMessageBox *box = mPresenter->currentAlert();
        return box && box->isVisible() && box->parentWidget() == window &&
               box->windowModality() == Qt::WindowModal && box->informativeText() == message;
    }
    static void closeAlert(QMessageBox *box)
    {
        ASSERT_TRUE(box);
        ASSERT_EQ(box->buttons().size(), 1);
        box->buttons().at(0)->click();
    }

    testsupport::PrivateSessionBus mBus;
    testsupport::FakeNotifications mNotifications;
    std::unique_ptr<testsupport::BusService> mService;
    RKErrorPresenter *mPresenter = nullptr;
};

} // namespace

// A report goes over an ordinary window of ours when one is up; with none, or only overlays, the desktop
// shows it as a notice under the program's name.
TEST_F(ErrorPresenterTest, AReportBecomesAnAlertOverOurWindowOrANotice)
{
    struct Case {
        const char *name;
        bool window;
        bool overlay;
        bool alert;
    };
    const Case cases[] = {{"an ordinary window", true, false, true},
                          {"only an overlay", true, true, false},
                          {"no window", false, false, false}};
    int notices = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.window ? shownWindow(c.overlay) : nullptr;
        const QString message =
            QStringLiteral("The library \"%1\" is full.").arg(QString::fromLatin1(c.name));
        platform::presentError(QStringLiteral("Disk full"), message);
        if (c.alert) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return alertShownOver(window.get(), message); }));
            EXPECT_EQ(mPresenter->currentAlert()->text(), QStringLiteral("Disk full"));
            closeAlert(mPresenter->currentAlert());
            ASSERT_TRUE(testsupport::spinUntil([&] { return !mPresenter->currentAlert(); }));
        } else {
            ++notices;
            ASSERT_TRUE(testsupport::spinUntil([&] { return mNotifications.notices().size() == notices; }));
            const testsupport::FakeNotifications::Notice notice = mNotifications.notices().last();
            EXPECT_EQ(notice.application, QCoreApplication::applicationName());
            EXPECT_EQ(notice.title, QStringLiteral("Disk full"));
            EXPECT_EQ(notice.text, message);
            EXPECT_EQ(mPresenter->currentAlert(), nullptr);
        }
    }
    EXPECT_EQ(mNotifications.notices().size(), notices);
}

// A report raised while a sheet is up waits for it, and then shows over the window.
TEST_F(ErrorPresenterTest, AnAlertWaitsForTheSheetThatIsUp)
{
    std::unique_ptr<QWidget> window = shownWindow(false);
    auto *sheet = new QDialog(window.get());
    sheet->open();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sheet->isVisible(); }));
    mPresenter->present({QStringLiteral("Import failed"), QStringLiteral("a.png could not be read.")});
    QCoreApplication::processEvents();
    EXPECT_EQ(mPresenter->currentAlert(), nullptr);
    sheet->reject();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return alertShownOver(window.get(), QStringLiteral("a.png could not be read.")); }));
    EXPECT_TRUE(mNotifications.notices().isEmpty());
}

// Reports from other threads come one alert at a time, in order; one that repeats while it is up is
// shown once.
TEST_F(ErrorPresenterTest, ReportsFromWorkersComeOneAlertAtATime)
{
    std::unique_ptr<QWidget> window = shownWindow(false);
    std::thread worker([] {
        for (const char *message : {"first", "second", "second", "first"})
            platform::presentError(QStringLiteral("Capture failed"), QString::fromLatin1(message));
    });
    worker.join();
    QStringList shown;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(testsupport::spinUntil([&] { return mPresenter->currentAlert() != nullptr; }));
        shown.append(mPresenter->currentAlert()->informativeText());
        closeAlert(mPresenter->currentAlert());
        ASSERT_TRUE(testsupport::spinUntil([&] { return mPresenter->currentAlert() == nullptr; }));
    }
    // Nothing else was waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(mPresenter->currentAlert(), nullptr);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Once its alert is closed, the same failure is shown again.
    platform::presentError(QStringLiteral("Capture failed"), QStringLiteral("first"));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return alertShownOver(window.get(), QStringLiteral("first")); }));
    EXPECT_TRUE(mNotifications.notices().isEmpty());
}
