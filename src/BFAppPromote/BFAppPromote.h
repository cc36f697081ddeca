#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// The promotion kit: carries out the promotion options the application offers (rating it, writing
// feedback) and remembers which were carried out and whether the person declined. It shows no window; the
// application owns the prompt. Main thread only.
//
// A shared library of its own: it keeps no state of the host's, so the host hands in its settings, its
// address opener and its texts through BFAppPromoteHost once at start.

// Options are bit flags; a set of options is their bitwise or.
enum BFPromoteOption : unsigned {
    kBFPromoteOptionRate = 1,
    kBFPromoteOptionFeedback = 2,
};

// The answer stored under kBFCancelledPromoteOption.
enum BFPromoteAnswer : int {
    kBFPromoteDeclined = 1,
    kBFPromoteRemindLater = 2,
};

inline const QString kBFHandledPromoteOptions = QStringLiteral("BFHandledPromoteOptions");
inline const QString kBFCancelledPromoteOption = QStringLiteral("BFHandledPromoteOption");
// Where feedback mail goes and the page that stands for the store entry (there is no store here).
inline const QString kPrmoteFeedbackEmailId = QStringLiteral("ravik-feedback@brightfold.com");
inline const QString kBFAppPromoteRatePage = QStringLiteral("https://www.brightfold.com/ravik/review/");
inline constexpr double BFAppPromoteVersionNumber = 1.0;
inline const QString BFAppPromoteVersionString = QStringLiteral("1.0");

// What the kit needs of the application: its settings (integers under keys; nullopt for a missing key),
// a way to open addresses in the desktop's handlers, and its localized texts.
struct BFAppPromoteHost {
    std::function<std::optional<qint64>(const QString &key)> integerForKey;
    std::function<void(qint64 value, const QString &key)> setInteger;
    std::function<void(const QString &key)> removeKey;
    std::function<bool(const QUrl &address)> openUrl;
    std::function<QString(const QString &key)> localized;

    // Until the application hands its own in: settings kept in memory, addresses opened by the desktop,
    // texts as their keys.
    static BFAppPromoteHost &current();
    static void install(BFAppPromoteHost host);
};

// One way of carrying an option out. It reports through its callback: no error (an empty string) is
// success.
class BFPRequest {
public:
    using Callback = std::function<void(const QString &error)>;

    virtual ~BFPRequest() = default;
    virtual void execute() = 0;
    virtual Callback callback() const = 0;
    virtual void setCallback(Callback callback) = 0;
};

class BFAppPromoteDelegate {
public:
    virtual ~BFAppPromoteDelegate() = default;
    virtual void displayPromoteOptions(const std::vector<unsigned> &options) = 0;
    virtual void didCompletionPromoteExecution(unsigned option) = 0;
    // The option could not be carried out (nothing is recorded); the reason is for the person.
    virtual void didFailPromoteExecution(unsigned option, const QString &reason)
    {
        (void)option;
        (void)reason;
    }
};

class BFAppPromoteDatasource {
public:
    virtual ~BFAppPromoteDatasource() = default;
    // A request of the datasource's own for the option; null leaves it to the kit's.
    virtual std::unique_ptr<BFPRequest> requestHandlerForPromote(unsigned /*option*/) { return nullptr; }
};
