/*
 * Runs a request for the chosen option and, on success, records that option in the application's
 * settings. didExecutePromoteOption takes the request from the datasource or makes the kit's own,
 * gives it a callback and executes it; the callback leads to didHandlePromoteOption or
 * didFailPromoteOption, which drop the request and then tell the delegate. Handled options are
 * kept as one integer of or'ed flags and the answer under a second key, both reached through the
 * one host, so promoters share them. A host has to be installed before answers are stored, because
 * the standalone one keeps them only in memory.
 */
#include "BFAppPromote/BFAppPromoter.h"

#include "BFAppPromote/BFPAppRateRequest.h"
#include "BFAppPromote/BFPFeedbackRequest.h"

#include <QDesktopServices>
#include <QHash>

BFAppPromoteHost &BFAppPromoteHost::current()
{
    // Made once, on the first call. The three settings functions share one hash through the
    // captured pointer, so copies of this host also read and write the same values.
    static BFAppPromoteHost host = [] {
        auto memory = std::make_shared<QHash<QString, qint64>>();
        BFAppPromoteHost standalone;
        standalone.integerForKey = [memory](const QString &key) -> std::optional<qint64> {
            const auto found = memory->constFind(key);
            return found == memory->constEnd() ? std::nullopt : std::optional<qint64>(*found);
        };
        standalone.setInteger = [memory](qint64 value, const QString &key) { memory->insert(key, value); };
        standalone.removeKey = [memory](const QString &key) { memory->remove(key); };
        standalone.openUrl = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
        standalone.localized = [](const QString &key) { return key; };
        return standalone;
    }();
    return host;
}

void BFAppPromoteHost::install(BFAppPromoteHost host)
{
    // Assigns to the one static object, so references obtained earlier from current() see the new
    // functions. Values held in the standalone memory are not carried over.
    current() = std::move(host);
}

BFAppPromoter::BFAppPromoter() : mSelf(std::make_shared<BFAppPromoter *>(this))
{
}

// A callback that has already locked the shared cell reads null here instead of a pointer to a
// destroyed promoter.
BFAppPromoter::~BFAppPromoter()
{
    *mSelf = nullptr;
}

bool BFAppPromoter::isHandledPromoteOption(unsigned option)
{
    const qint64 handled = BFAppPromoteHost::current().integerForKey(kBFHandledPromoteOptions).value_or(0);
    // All bits must be present: with 1 stored, option 3 gives 3 & 1 = 1 and counts as not handled.
    return (qint64(option) & handled) == qint64(option);
}

bool BFAppPromoter::isPrmoteRejected()
{
    // A missing key yields nullopt, which equals no value, so an unanswered prompt is not a
    // rejection.
    return BFAppPromoteHost::current().integerForKey(kBFCancelledPromoteOption) == kBFPromoteDeclined;
}

void BFAppPromoter::resetPromotion()
{
    BFAppPromoteHost::current().removeKey(kBFCancelledPromoteOption);
    BFAppPromoteHost::current().removeKey(kBFHandledPromoteOptions);
}

void BFAppPromoter::didTriggerPromotion()
{
    // The only delegate shows the option it chose itself; the list holds the offered options already
    // carried out, in their order.
    std::vector<unsigned> options;
    for (const unsigned option : mOrderedPromoteOptions)
        if (isHandledPromoteOption(option))
            options.push_back(option);
    if (mDelegate)
        mDelegate->displayPromoteOptions(options);
}

void BFAppPromoter::didExecutePromoteOption(unsigned option)
{
    mPromoteRequest.reset();
    std::unique_ptr<BFPRequest> request =
        mDatasource ? mDatasource->requestHandlerForPromote(option) : nullptr;
    if (!request) {
        // Compared as whole values, not as bits: a combined set such as 3 matches neither request
        // and returns without telling the delegate.
        if (option == kBFPromoteOptionFeedback)
            request = std::make_unique<BFPFeedbackRequest>();
        else if (option == kBFPromoteOptionRate)
            request = std::make_unique<BFPAppRateRequest>();
        else
            return;
    }
    const std::weak_ptr<BFAppPromoter *> weakSelf = mSelf;
    request->setCallback([weakSelf, option](const QString &error) {
        const std::shared_ptr<BFAppPromoter *> self = weakSelf.lock();
        if (!self || !*self)
            return;
        if (error.isEmpty())
            (*self)->didHandlePromoteOption(option, error);
        else
            (*self)->didFailPromoteOption(option, error);
    });
    // The call keeps the request alive: the delegate may let this promoter go before execute returns.
    const std::shared_ptr<BFPRequest> running = std::move(request);
    // Stored before execute because the kit's requests report from inside it, and the report
    // clears this member. Assigning afterwards would keep a finished request, or write to a
    // promoter that is already gone.
    mPromoteRequest = running;
    running->execute();
}

void BFAppPromoter::didCancelPromotion()
{
    BFAppPromoteHost::current().setInteger(kBFPromoteDeclined, kBFCancelledPromoteOption);
}

void BFAppPromoter::didOptPromotionReminder()
{
    // Shares its key with the refusal, so the later answer replaces the earlier one.
    BFAppPromoteHost::current().setInteger(kBFPromoteRemindLater, kBFCancelledPromoteOption);
}

void BFAppPromoter::didFailPromoteOption(unsigned option, const QString &reason)
{
    mPromoteRequest.reset();
    // The delegate may let this promoter go: nothing of it is touched after the call.
    if (mDelegate)
        mDelegate->didFailPromoteExecution(option, reason);
}

void BFAppPromoter::didHandlePromoteOption(unsigned option, const QString &error)
{
    if (error.isEmpty()) {
        const BFAppPromoteHost &host = BFAppPromoteHost::current();
        // Or'ing keeps earlier options: 1 stored and option 2 handled gives 3, and handling 2
        // again leaves 3.
        host.setInteger(host.integerForKey(kBFHandledPromoteOptions).value_or(0) | qint64(option),
                        kBFHandledPromoteOptions);
    }
    mPromoteRequest.reset();
    // The delegate may let this promoter go: nothing of it is touched after the call.
    if (mDelegate)
        mDelegate->didCompletionPromoteExecution(option);
}
