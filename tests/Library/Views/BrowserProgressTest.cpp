/*
 * Feeds an RKBrowserProgress with the reports of a run and checks its label, its bar and its
 * ending. A run begins with putUpProgressBarSheet, takes one updateProgressWithInfo for each
 * finished document and closes its sheet after the last one. The callback then receives one error
 * code and the last report, which the fixture keeps in mEnds and mLast. The database build comes
 * in by another call, possibly from a worker thread, so its effects are awaited in the event loop
 * and not checked at once.
 */
#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserProgress.h"
#include "Platform/Foundation/Localization.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The total alone picks the form: 1 of 3 takes the multiple text, and only a total of 1 the single
// one.
QString countText(int current, int total)
{
    return platform::localized(total == 1 ? QStringLiteral("SINGLE_FILE_COPY")
                                          : QStringLiteral("MULTIPLE_FILE_COPY"))
        .arg(current)
        .arg(total);
}

class BrowserProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWindow.show();
        mProgress = std::make_unique<RKBrowserProgress>(nullptr, &mWindow);
        mProgress->setRunEnded([this](int error, const QVariantMap &last) {
            mEnds.append(error);
            mLast = last;
        });
    }

    // Declared before mProgress, which is given its address, so that the window is destroyed after
    // it.
    QWidget mWindow;
    std::unique_ptr<RKBrowserProgress> mProgress;
    // Gets one entry for each ended run, so comparing it with a list of one also proves that the
    // end was told just once.
    QList<int> mEnds;
    QVariantMap mLast;
};

} // namespace

TEST_F(BrowserProgress, ThreeImportsCountOneToThreeAndCloseAfterTheThird)
{
    mProgress->setImportPaths({"/a.png", "/b.png", "/c.png"});
    mProgress->putUpProgressBarSheet(1, 3, 1, RKBrowserProgress::kImport);
    EXPECT_TRUE(mProgress->isSheetVisible());
    EXPECT_TRUE(mProgress->isCancelVisible());
    EXPECT_EQ(mProgress->labelText(), platform::localized(QStringLiteral("IMPORTING")) + countText(1, 3));
    // A report finishes one document and the label moves on to the next, so the first report turns
    // 1 of 3 into 2 of 3. The third has no next one and closes the sheet.
    mProgress->updateProgressWithInfo({{KProgressType, 0}, {kDocumentKey, "Document1"}});
    EXPECT_EQ(mProgress->labelText(), platform::localized(QStringLiteral("IMPORTING")) + countText(2, 3));
    mProgress->updateProgressWithInfo({{KProgressType, 0}, {kDocumentKey, "Document2"}});
    EXPECT_EQ(mProgress->labelText(), platform::localized(QStringLiteral("IMPORTING")) + countText(3, 3));
    EXPECT_TRUE(mProgress->isSheetVisible());
    mProgress->updateProgressWithInfo({{KProgressType, 0}, {kDocumentKey, "Document3"}});
    EXPECT_FALSE(mProgress->isSheetVisible());
    EXPECT_EQ(mEnds, QList<int>{0});
    EXPECT_EQ(mLast.value(kDocumentKey).toString(), QStringLiteral("Document3"));
    // The paths belong to the run and are gone once it has ended.
    EXPECT_TRUE(mProgress->importPaths().isEmpty());
}

// The run's first failure is the one told, whatever the later reports say; success codes are none.
TEST_F(BrowserProgress, TheFirstFailureOfARunIsKept)
{
    struct Case {
        QList<int> codes;
        int reported;
    };
    // In {101, 13, 8} the 101 passes as success, 13 is kept and 8 no longer replaces it, so 13 is
    // told. Both 0 and 101 count as success, and a run of nothing else is told as 0.
    for (const Case &test :
         {Case{{101, 101, 101}, 0}, Case{{19, 101, 101}, 19}, Case{{101, 13, 8}, 13}, Case{{0, 101, 0}, 0}}) {
        // The same object serves all four runs, so the ends of the one before must not be counted
        // again.
        mEnds.clear();
        mProgress->putUpProgressBarSheet(1, 3, 1, RKBrowserProgress::kDuplicate);
        EXPECT_FALSE(mProgress->isCancelVisible());
        for (const int code : test.codes)
            mProgress->updateProgressWithInfo({{KProgressType, 2}, {kDatabaseErrorState, code}});
        EXPECT_FALSE(mProgress->isSheetVisible());
        EXPECT_EQ(mEnds, QList<int>{test.reported});
    }
}

TEST_F(BrowserProgress, ASingleFileCreepsWithoutReachingTheEnd)
{
    mProgress->setImportPaths({"/one.png"});
    mProgress->putUpProgressBarSheet(1, 1, 1, RKBrowserProgress::kImport);
    EXPECT_EQ(mProgress->labelText(), platform::localized(QStringLiteral("IMPORTING")) + countText(1, 1));
    ASSERT_DOUBLE_EQ(mProgress->maximum(), 2.0);
    // Nine steps bring the bar to 1.9 of 2.0; from there a step adds 0.01 instead of 0.1, which
    // makes the tenth 1.91.
    for (int step = 0; step < 9; ++step)
        mProgress->updateProgressForSingleDoc();
    EXPECT_NEAR(mProgress->value(), 1.9, 1e-9);
    mProgress->updateProgressForSingleDoc();
    EXPECT_NEAR(mProgress->value(), 1.91, 1e-9);
    // Twenty more steps of 0.01 would give 2.11, past the maximum of 2.0, so the bar has to stop
    // short by itself. Only the report of the finished file may close the sheet.
    for (int step = 0; step < 20; ++step)
        mProgress->updateProgressForSingleDoc();
    EXPECT_LT(mProgress->value(), mProgress->maximum());
    EXPECT_TRUE(mProgress->isSheetVisible());
    mProgress->updateProgressWithInfo({{KProgressType, 0}});
    EXPECT_FALSE(mProgress->isSheetVisible());
}

TEST_F(BrowserProgress, TheDatabaseBuildPutsUpItsOwnSheetFromAnyThread)
{
    std::thread builder([this] {
        mProgress->databaseBuildProgressType(0, 2, RKBrowserProgress::kDatabaseBuild);
        mProgress->databaseBuildProgressType(1, 1, RKBrowserProgress::kDatabaseBuild);
    });
    // The join only proves that both calls have returned. What they changed in the sheet may still
    // wait for this thread's event loop, hence the spin below.
    builder.join();
    ASSERT_TRUE(testsupport::spinUntil([this] { return mProgress->value() >= 2; }));
    EXPECT_TRUE(mProgress->isSheetVisible());
    EXPECT_EQ(mProgress->labelText(),
              platform::localized(QStringLiteral("Building database")) + countText(2, 2));
    mProgress->databaseBuildProgressType(2, 2, RKBrowserProgress::kDatabaseBuild);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !mProgress->isSheetVisible(); }));
    // The build is no run of the browser's: nothing is told at its end.
    EXPECT_TRUE(mEnds.isEmpty());
}

TEST_F(BrowserProgress, EndingTheSheetEarlyLeavesNothingBlocked)
{
    mProgress->putUpProgressBarSheet(1, 4, 1, RKBrowserProgress::kCopy);
    ASSERT_TRUE(mProgress->isSheetVisible());
    mProgress->endSheet();
    EXPECT_FALSE(mProgress->isSheetVisible());
    // A modal sheet left behind would keep input from the window even when it can no longer be
    // seen.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
