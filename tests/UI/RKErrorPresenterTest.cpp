#include "UI/RKErrorPresenter.h"
#include "UI/RKErrorHandler.h"

#include "support/FakeNotifications.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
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

// A failure of the sheet itself (a name typed into it that cannot be taken) shows over the sheet at once.
TEST_F(ErrorPresenterTest, ASheetsOwnFailureShowsOverTheSheetAtOnce)
{
    std::unique_ptr<QWidget> window = shownWindow(false);
    auto *sheet = new QDialog(window.get());
    sheet->open();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sheet->isVisible(); }));
    mPresenter->present({QStringLiteral("Name too long"), QStringLiteral("At most 250 characters.")}, sheet);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return alertShownOver(sheet, QStringLiteral("At most 250 characters.")); }));
    EXPECT_TRUE(sheet->isVisible());
    closeAlert(mPresenter->currentAlert());
    sheet->reject();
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

// A failure goes over the window it belongs to (named by the window or by a widget in it), not whichever
// window is in front; when that window is not up, over the one in front.
TEST_F(ErrorPresenterTest, AnAlertGoesOverTheWindowTheFailureBelongsTo)
{
    std::unique_ptr<QWidget> owner = shownWindow(false);
    auto *field = new QWidget(owner.get());
    std::unique_ptr<QWidget> front = shownWindow(false);
    std::unique_ptr<QWidget> hidden = std::make_unique<QWidget>();
    struct Case {
        const char *name;
        QObject *owner;
        QWidget *shownOver;
    };
    const Case cases[] = {{"the owning window", owner.get(), owner.get()},
                          {"a widget of the owning window", field, owner.get()},
                          {"a window that is not up", hidden.get(), front.get()},
                          {"no owner", nullptr, front.get()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The other window is in front each time (closing an alert brings its own window forward).
        QApplication::setActiveWindow(front.get());
        ASSERT_TRUE(testsupport::spinUntil([&] { return QApplication::activeWindow() == front.get(); }));
        const QString message = QString::fromLatin1(c.name);
        platform::presentError(QStringLiteral("Export failed"), message, c.owner);
        ASSERT_TRUE(testsupport::spinUntil([&] { return alertShownOver(c.shownOver, message); }));
        closeAlert(mPresenter->currentAlert());
        ASSERT_TRUE(testsupport::spinUntil([&] { return !mPresenter->currentAlert(); }));
    }
    EXPECT_TRUE(mNotifications.notices().isEmpty());
}

// A question shows over its window and answers with the button pressed and the state of its box; one
// closed by its owner answers with no button.
TEST_F(ErrorPresenterTest, AQuestionAnswersWithTheButtonPressedAndItsBox)
{
    std::unique_ptr<QWidget> window = shownWindow(false);
    struct Case {
        const char *press; // nothing: the owner closes it
        bool tick;
        int button;
    };
    const Case cases[] = {
        {"Replace", false, 0}, {"Cancel", true, 1}, {"Keep both", true, 2}, {nullptr, false, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.press ? c.press : "closed");
        RKQuestion question;
        question.title = QStringLiteral("Replace <b>a.png</b>?");
        question.message = QStringLiteral("A file of that name exists.");
        question.buttons = {{QStringLiteral("Replace"), RKQuestion::Role::Accept},
                            {QStringLiteral("Cancel"), RKQuestion::Role::Reject},
                            {QStringLiteral("Keep both"), RKQuestion::Role::Destructive}};
        question.suppression = QStringLiteral("Do not ask again");
        question.window = window.get();
        std::optional<RKAnswer> answer;
        QDialog *shown = mPresenter->ask(question, [&](const RKAnswer &given) { answer = given; });
        auto *box = qobject_cast<QMessageBox *>(shown);
        ASSERT_TRUE(box);
        ASSERT_TRUE(testsupport::spinUntil([&] { return box->isVisible(); }));
        EXPECT_EQ(box->parentWidget(), window.get());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        ASSERT_TRUE(box->checkBox());
        box->checkBox()->setChecked(c.tick);
        if (c.press) {
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QString::fromLatin1(c.press))
                    button->click();
        } else {
            shown->reject();
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->button, c.button);
        EXPECT_EQ(answer->suppressed, c.tick);
    }
    EXPECT_TRUE(mNotifications.notices().isEmpty());
}

// The shared alert's failures take the same road: over a window that is up, else the desktop's notice,
// and the caller goes on once the notice is shown.
TEST_F(ErrorPresenterTest, TheSharedAlertsFailureWithNoWindowUpIsTheDesktopsNotice)
{
    const int code = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        QStringLiteral("Export failed"), QStringLiteral("b.png could not be written."), QStringLiteral("OK"),
        {}, {}, nullptr);
    EXPECT_EQ(code, RKErrorHandler::kDefaultReturn);
    ASSERT_EQ(mNotifications.notices().size(), 1);
    EXPECT_EQ(mNotifications.notices().first().title, QStringLiteral("Export failed"));
    EXPECT_EQ(mNotifications.notices().first().text, QStringLiteral("b.png could not be written."));
    EXPECT_EQ(mPresenter->currentAlert(), nullptr);
}

// On a desktop without a notification service the failure is an alert of its own, which the caller waits
// for.
TEST(ErrorPresenterWithoutNotices, TheSharedAlertsFailureWithNoWindowUpIsAnAlertOfItsOwn)
{
    testsupport::PrivateSessionBus bare;
    ASSERT_FALSE(bare.address().isEmpty());
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                shown = box->informativeText();
                closer.stop();
                box->buttons().at(0)->click();
                return;
            }
    });
    closer.start(10);
    const int code = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        QStringLiteral("Export failed"), QStringLiteral("c.png could not be written."), QStringLiteral("OK"),
        {}, {}, nullptr);
    EXPECT_EQ(code, RKErrorHandler::kDefaultReturn);
    EXPECT_EQ(shown, QStringLiteral("c.png could not be written."));
}
