#pragma once

#include "BFAppPromote/BFAppPromote.h"

#include <memory>
#include <vector>

// Carries out the options the application offers, in the order it offers them, and keeps the handled
// options and the person's answer in the application's settings.
class BFAppPromoter {
public:
    BFAppPromoter();
    ~BFAppPromoter();
    BFAppPromoter(const BFAppPromoter &) = delete;
    BFAppPromoter &operator=(const BFAppPromoter &) = delete;

    // True when every bit of the option was carried out (so 0 always is).
    static bool isHandledPromoteOption(unsigned option);
    // True when the person declined; "remind later" is not declining.
    static bool isPrmoteRejected();
    // Forgets the answer and the handled options.
    static void resetPromotion();

    void setDelegate(BFAppPromoteDelegate *delegate) { mDelegate = delegate; }
    void setDatasource(BFAppPromoteDatasource *datasource) { mDatasource = datasource; }
    void setOrderedPromoteOptions(std::vector<unsigned> options)
    {
        mOrderedPromoteOptions = std::move(options);
    }
    const std::vector<unsigned> &orderedPromoteOptions() const { return mOrderedPromoteOptions; }

    // Tells the delegate which of the offered options to show.
    void didTriggerPromotion();
    // Carries the option out; an option the kit has no request for does nothing.
    void didExecutePromoteOption(unsigned option);
    void didCancelPromotion();
    void didOptPromotionReminder();

private:
    void didHandlePromoteOption(unsigned option, const QString &error);
    void didFailPromoteOption(unsigned option, const QString &reason);

    BFAppPromoteDelegate *mDelegate = nullptr;
    BFAppPromoteDatasource *mDatasource = nullptr;
    std::vector<unsigned> mOrderedPromoteOptions;
    std::shared_ptr<BFPRequest> mPromoteRequest;
    // Lets a request's callback find out whether its promoter is still there.
    std::shared_ptr<BFAppPromoter *> mSelf;
};
