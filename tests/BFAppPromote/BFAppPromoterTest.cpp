/*
 * Checks how the promoter offers rating and feedback, opens an address for each, and remembers
 * what was done as bits in the host's settings. The fixture plays two parts: it lends its settings
 * and its list of opened addresses to the host that stands in for the desktop, and it is the
 * delegate that notes what the promoter reports. A test seeds the settings, drives a promoter,
 * then compares settings, addresses and delegate calls. The host has to be in place before a
 * promoter is used, which SetUp sees to.
 */
#include "BFAppPromote/BFAppPromoter.h"
#include "BFAppPromote/BFAppPromote.h"
#include "BFAppPromote/BFPFeedbackRequest.h"
#include "support/PromotionHost.h"

#include <QHash>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The host's settings kept here, and the addresses the kit opened.
class PromotionKit : public ::testing::Test, public BFAppPromoteDelegate {
protected:
    void SetUp() override { installHost(true); }

    // The desktop opens the addresses, or (false) could not.
    void installHost(bool opens)
    {
        // The host works on these two members themselves, so a test can seed a setting before the
        // call and read afterwards what the promoter stored.
        testsupport::installPromotionHost(
            mSettings, mOpened,
            [](const QString &key) {
                // The %1 takes the mail address; the failure test compares the filled-in text.
                if (key == QStringLiteral("PROMOTE_NO_MAIL_PROGRAM"))
                    return QStringLiteral("No mail program for %1");
                // The translated subject has an umlaut, spaces and an ampersand, so a subject put
                // into the address unescaped would show up as a different query.
                return key == QStringLiteral("Feedback about Ravik") ? QStringLiteral("Über Ravik & mehr")
                                                                     : key;
            },
            opens);
    }

    void displayPromoteOptions(const std::vector<unsigned> &options) override
    {
        mDisplayed.push_back(options);
    }
    void didFailPromoteExecution(unsigned option, const QString &reason) override
    {
        mFailed.append({option, reason});
    }
    void didCompletionPromoteExecution(unsigned option) override
    {
        mCompleted.append(option);
        // Resets the test's own pointer from inside the callback, so the promoter is destroyed
        // while its call to the delegate is still running.
        if (mReleaseOnCompletion)
            mReleaseOnCompletion->reset();
    }

    QHash<QString, qint64> mSettings;
    QList<QUrl> mOpened;
    std::vector<std::vector<unsigned>> mDisplayed;
    QList<unsigned> mCompleted;
    QList<std::pair<unsigned, QString>> mFailed;
    std::unique_ptr<BFAppPromoter> *mReleaseOnCompletion = nullptr;
};

TEST_F(PromotionKit, HandledOptionsAreTheBitsOfTheStoredMask)
{
    // An option counts as handled when all its bits are in the mask: 1 & 3 gives 1, not 3, so mask
    // 1 leaves option 3 open. Option 0 asks for no bit and is handled even with nothing stored.
    const struct {
        std::optional<qint64> mask;
        unsigned option;
        bool handled;
    } cases[] = {
        {std::nullopt, 0, true},
        {std::nullopt, 1, false},
        {3, 1, true},
        {3, 2, true},
        {3, 3, true},
        {1, 3, false},
        {1, 2, false},
        {2, 2, true},
    };
    for (const auto &c : cases) {
        // In the trace, -1 stands for a row without a stored mask.
        SCOPED_TRACE(testing::Message() << "mask " << c.mask.value_or(-1) << " option " << c.option);
        mSettings.clear();
        if (c.mask)
            mSettings.insert(kBFHandledPromoteOptions, *c.mask);
        EXPECT_EQ(BFAppPromoter::isHandledPromoteOption(c.option), c.handled);
    }
}

TEST_F(PromotionKit, DecliningIsRememberedRemindingLaterIsNotAndResetForgetsBoth)
{
    BFAppPromoter promoter;
    EXPECT_FALSE(BFAppPromoter::isPrmoteRejected());
    promoter.didOptPromotionReminder();
    EXPECT_FALSE(BFAppPromoter::isPrmoteRejected());
    // A reminder is stored as 2 under the same key, yet must not read as a refusal.
    EXPECT_EQ(mSettings.value(kBFCancelledPromoteOption), 2);
    promoter.didCancelPromotion();
    EXPECT_TRUE(BFAppPromoter::isPrmoteRejected());
    mSettings.insert(kBFHandledPromoteOptions, 3);
    BFAppPromoter::resetPromotion();
    EXPECT_FALSE(BFAppPromoter::isPrmoteRejected());
    EXPECT_FALSE(BFAppPromoter::isHandledPromoteOption(1));
    EXPECT_FALSE(BFAppPromoter::isHandledPromoteOption(2));
    // Reset has to remove the keys, not store zeros in them.
    EXPECT_TRUE(mSettings.isEmpty());
}

TEST_F(PromotionKit, FeedbackOpensAMailToTheMakerWithTheEscapedSubjectAndIsRecorded)
{
    BFAppPromoter promoter;
    promoter.setDelegate(this);
    promoter.didExecutePromoteOption(kBFPromoteOptionFeedback);
    ASSERT_EQ(mOpened.size(), 1);
    const QUrl mail = mOpened.first();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), kPrmoteFeedbackEmailId);
    // The umlaut is two bytes in UTF-8, hence %C3%9C. The ampersand must become %26, or it would
    // end the SUBJECT value and start another query item.
    EXPECT_EQ(mail.query(QUrl::FullyEncoded), QStringLiteral("SUBJECT=%C3%9Cber%20Ravik%20%26%20mehr"));
    EXPECT_EQ(mSettings.value(kBFHandledPromoteOptions), 2);
    EXPECT_EQ(mCompleted, QList<unsigned>{2});
}

TEST_F(PromotionKit, AnAddressTheDesktopCouldNotOpenIsToldAndNotRecorded)
{
    // Replaces the host that SetUp installed with one that reports failure for each address.
    installHost(false);
    BFAppPromoter promoter;
    promoter.setDelegate(this);
    promoter.didExecutePromoteOption(kBFPromoteOptionFeedback);
    promoter.didExecutePromoteOption(kBFPromoteOptionRate);
    // The host lists an address even when it reports failure, so both attempts are seen here.
    EXPECT_EQ(mOpened.size(), 2);
    EXPECT_FALSE(mSettings.contains(kBFHandledPromoteOptions));
    EXPECT_TRUE(mCompleted.isEmpty());
    ASSERT_EQ(mFailed.size(), 2);
    EXPECT_EQ(mFailed.at(0).first, 2u);
    EXPECT_EQ(mFailed.at(0).second, QStringLiteral("No mail program for ") + kPrmoteFeedbackEmailId);
    EXPECT_EQ(mFailed.at(1).first, 1u);
}

TEST_F(PromotionKit, RatingOpensTheReviewPageTwiceButTheMaskStaysOneAndUnknownOptionsDoNothing)
{
    BFAppPromoter promoter;
    promoter.setDelegate(this);
    promoter.didExecutePromoteOption(kBFPromoteOptionRate);
    promoter.didExecutePromoteOption(kBFPromoteOptionRate);
    EXPECT_EQ(mOpened, (QList<QUrl>{QUrl(kBFAppPromoteRatePage), QUrl(kBFAppPromoteRatePage)}));
    // Setting the bit again changes nothing: 1 | 1 is still 1, although the delegate is told both
    // times.
    EXPECT_EQ(mSettings.value(kBFHandledPromoteOptions), 1);
    promoter.didExecutePromoteOption(4);
    EXPECT_EQ(mOpened.size(), 2);
    EXPECT_EQ(mCompleted, (QList<unsigned>{1, 1}));
    EXPECT_EQ(mSettings.value(kBFHandledPromoteOptions), 1);
}

// A datasource whose request fails, or answers later when its promoter may be gone.
class HeldRequest : public BFPRequest {
public:
    explicit HeldRequest(Callback *held) : mHeld(held) {}
    // Hands the callback to the source instead of calling it. The copy lives outside the request,
    // so the test can still call it when promoter and request are gone.
    void execute() override { *mHeld = mCallback; }
    Callback callback() const override { return mCallback; }
    void setCallback(Callback callback) override { mCallback = std::move(callback); }

private:
    Callback *mHeld;
    Callback mCallback;
};

class HoldingSource : public BFAppPromoteDatasource {
public:
    std::unique_ptr<BFPRequest> requestHandlerForPromote(unsigned) override
    {
        return std::make_unique<HeldRequest>(&held);
    }
    BFPRequest::Callback held;
};

TEST_F(PromotionKit, AFailedRequestRecordsNothingAndALatePromoterIsNotCalled)
{
    HoldingSource source;
    auto promoter = std::make_unique<BFAppPromoter>();
    promoter->setDelegate(this);
    promoter->setDatasource(&source);
    promoter->didExecutePromoteOption(kBFPromoteOptionRate);
    ASSERT_TRUE(source.held);
    // A non-empty text means the request failed; an empty one, as used below, means success.
    source.held(QStringLiteral("the page could not be reached"));
    EXPECT_FALSE(mSettings.contains(kBFHandledPromoteOptions));
    EXPECT_TRUE(mCompleted.isEmpty());
    // Released before its request reports back: nothing recorded, nobody told.
    const BFPRequest::Callback late = source.held;
    promoter.reset();
    // This reports success, so only the promoter's absence can keep the option from being
    // recorded.
    late(QString());
    EXPECT_FALSE(mSettings.contains(kBFHandledPromoteOptions));
    EXPECT_TRUE(mCompleted.isEmpty());
}

TEST_F(PromotionKit, TheDelegateMayReleaseThePromoterWhenTold)
{
    auto promoter = std::make_unique<BFAppPromoter>();
    promoter->setDelegate(this);
    mReleaseOnCompletion = &promoter;
    promoter->didExecutePromoteOption(kBFPromoteOptionFeedback);
    EXPECT_EQ(promoter, nullptr);
    EXPECT_EQ(mCompleted, QList<unsigned>{2});
}

TEST_F(PromotionKit, TheOptionsShownAreTheOfferedOnesAlreadyHandledInTheirOrder)
{
    mSettings.insert(kBFHandledPromoteOptions, 2);
    BFAppPromoter promoter;
    promoter.setDelegate(this);
    promoter.setOrderedPromoteOptions({2, 1, 2});
    promoter.didTriggerPromotion();
    ASSERT_EQ(mDisplayed.size(), 1u);
    // Option 1 is left out because mask 2 lacks its bit; the repeated 2 is shown twice, as it was
    // offered.
    EXPECT_EQ(mDisplayed.front(), (std::vector<unsigned>{2, 2}));
}

} // namespace
