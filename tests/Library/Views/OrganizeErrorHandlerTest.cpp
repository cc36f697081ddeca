/*
 * Checks how error codes become alert texts and how alerts wait their turn. The fixture swaps the
 * shared error handler's presenter for one that records the title and answers at once, so a test
 * never stops in a dialog. Requests go to the shared organizer handler, and their answers come
 * back through the event loop, which is why the tests spin until a callback has run. The handler
 * is shared between tests, so a test has to see its alerts answered before it ends.
 */
#include "Library/Views/RKOrganizeErrorHandler.h"
#include "Platform/Foundation/Localization.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class OrganizeErrorHandler : public ::testing::Test {
protected:
    // The presenter captures this fixture, yet it is stored in a shared object that outlives it.
    // TearDown therefore has to put an empty presenter back, or a later alert would call into a
    // destroyed test.
    void SetUp() override
    {
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            mShown.append(alert.title);
            mModalWhenShown.append(QApplication::activeModalWidget() != nullptr);
            return RKErrorHandler::kDefaultReturn;
        });
    }
    void TearDown() override { RKErrorHandler::sharedErrorHandler()->setPresenter({}); }

    QStringList mShown;
    // Runs parallel to mShown: entry n tells whether a modal widget was up at the moment title n
    // was shown.
    QList<bool> mModalWhenShown;
};

} // namespace

TEST_F(OrganizeErrorHandler, ChoosesTheTextsByCode)
{
    struct Case {
        qint64 code;
        const char *title;
        bool namesLocation;
    };
    const QString location = QStringLiteral("/home/someone/Pictures/Ravik/RavikLibrary.libRavik");
    for (const Case test :
         {Case{1, "Database error title", false}, Case{26, "Database error title", false},
          Case{8, "Database Readonly error title", true}, Case{14, "Database open error title", true},
          Case{13, "Database diskfull error title", false}, Case{-1, "MovieDiskFullErrorTitle", false},
          Case{-2, "DocumentSave error title", false}, Case{-3, "Import error title", false},
          Case{19, "Database error title", false}, Case{-40, "Database error title", false}}) {
        // The location is passed for every code, but just 8 and 14 put it in their message. The
        // test for a leftover %1 catches a placeholder that was never filled in.
        const auto texts = RKOrganizeErrorHandler::textsForCode(test.code, location);
        ASSERT_TRUE(texts) << test.code;
        EXPECT_EQ(texts->title, platform::localized(QString::fromLatin1(test.title))) << test.code;
        EXPECT_EQ(texts->message.contains(location), test.namesLocation) << test.code;
        EXPECT_FALSE(texts->message.contains(QStringLiteral("%1"))) << test.code;
    }
    // Neither 0 nor 101 counts as an error, so the result is empty and there is nothing to show.
    EXPECT_FALSE(RKOrganizeErrorHandler::textsForCode(0, location));
    EXPECT_FALSE(RKOrganizeErrorHandler::textsForCode(101, location));
}

TEST_F(OrganizeErrorHandler, EachAlertAnswersItsOwnCallerWithItsOwnType)
{
    auto *handler = RKOrganizeErrorHandler::sharedOrganizerErrorHandler();
    QList<std::pair<QString, int>> answers;
    handler->putupErrorSheetWithErrorCode(-2, nullptr, 5, [&](int, int type) {
        answers.append({"browser", type});
    });
    // A code without texts shows no alert and its callback adds no answer. That is why three
    // requests end in two answers and two shown titles.
    handler->putupErrorSheetWithErrorCode(101, nullptr, 0, [&](int, int type) {
        answers.append({"success", type});
    });
    handler->putupErrorSheetWithErrorCode(8, nullptr, 0, [&](int, int type) {
        answers.append({"source list", type});
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<std::pair<QString, int>>{{"browser", 5}, {"source list", 0}}));
    EXPECT_EQ(mShown.size(), 2);
}

// A request that finds a modal window up waits for it and is shown after, never dropped.
TEST_F(OrganizeErrorHandler, AnAlertWaitsForTheSheetThatIsUp)
{
    QWidget window;
    window.show();
    auto *sheet = new QDialog(&window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    ASSERT_TRUE(testsupport::spinUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    bool answered = false;
    RKOrganizeErrorHandler::sharedOrganizerErrorHandler()->putupErrorSheetWithErrorCode(
        13, &window, 5, [&](int, int) { answered = true; });
    // The request's own turn of the event loop has passed.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // Nothing has been shown yet, but the request is still counted as pending, so it was put off
    // and not lost.
    EXPECT_TRUE(mShown.isEmpty());
    EXPECT_EQ(RKOrganizeErrorHandler::sharedOrganizerErrorHandler()->pendingAlerts(), 1);
    sheet->accept();
    ASSERT_TRUE(testsupport::spinUntil([&] { return answered; }));
    EXPECT_EQ(mShown, QStringList{platform::localized(QStringLiteral("Database diskfull error title"))});
    // The single false says that the sheet was already gone when the alert came up.
    EXPECT_EQ(mModalWhenShown, QList<bool>{false});
    delete sheet;
}
