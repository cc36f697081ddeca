/*
 * Turns the error of a failed publishing request into localized words by two separate paths. For
 * an alert, the site picks an ordered list of rules, the first rule that accepts the error and the
 * request type wins, and its keys are looked up and filled with the code or the service's name.
 * For one failed item of an upload, a chain of tests for the site picks a single line instead.
 * Both paths tell errors apart by code, exact description or details, so the order of the tests
 * decides whenever an error fits several. The FTP tests also ask whether the network is up, which
 * a process-wide override can answer.
 */
#include "NetworkInteraction/RKErrorUtility.h"

#include "NetworkInteraction/CNetworkStatus.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Network/FtpClient.h"

#include <QHostAddress>
#include <QLoggingCategory>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// Lets the code numbers logged by setErrorMessage be switched on or off by category name.
Q_LOGGING_CATEGORY(lcErrorTexts, "ravik.publish.errors")

namespace {

// A negative value leaves the question to the real monitor; 1 forces "up", and 0 or another
// positive value forces "down".
int gNetworkActiveForTesting = -1;

// Asked by the FTP texts alone, to tell a wrong server name from a machine that is offline.
bool networkActive()
{
    if (gNetworkActiveForTesting >= 0)
        return gNetworkActiveForTesting == 1;
    // The monitor is made anew for each question, so no answer is kept from one error to the next.
    CNetworkStatus monitor;
    return monitor.networkStatus(QHostAddress::AnyIPv4, 80, nullptr);
}

// How a message key is filled: with nothing, the display name, the name twice, the code and the name, the
// code alone.
enum class Fill { None, Name, NameName, CodeName, Code };

// One line of a site's table. The texts are held as bare pointers, so they must be string literals
// or live as long as the rule does.
struct Rule {
    // Gets the request type as well as the error, since the same code can need other words for
    // another request.
    std::function<bool(const platform::Error &, int64_t type)> when;
    // A key for the localized strings, not the text itself; a title is shown as looked up and
    // never filled.
    const char *title;
    const char *message;
    // Has to agree with the placeholders of the localized message, or a marker such as %1 is left
    // in the text or a value has nowhere to go.
    Fill fill;
};

// Keys are looked up letter for letter: the doubled space in "Invalid user  error message" belongs
// to the key, and tidying it here alone would ask for a different one.
QString L(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

// QString::arg fills the lowest-numbered placeholder left, so what goes where depends on the order
// of the calls below.
QString filled(const char *key, Fill fill, const platform::Error &error, const QString &name)
{
    const QString text = L(key);
    switch (fill) {
    case Fill::None:
        return text;
    case Fill::Name:
        return text.arg(name);
    case Fill::NameName:
        // The two-argument form fills both places in one pass, so a name that itself holds a
        // percent sign and a digit is not filled again.
        return text.arg(name, name);
    case Fill::CodeName:
        // The code takes the lowest placeholder and the name the next: with "%1" and "%2" and code
        // 401, "%1" becomes 401 and "%2" the name. The number goes first because it cannot bring
        // in a placeholder of its own.
        return text.arg(error.code()).arg(name);
    case Fill::Code:
        return text.arg(error.code());
    }
    // Reached only by a value outside the enumeration; the text then goes out unfilled.
    return text;
}

// The whole description must match, case included. A description that merely mentions one of the
// constants does not count.
bool desc(const platform::Error &e, const QString &value)
{
    return e.localizedDescription() == value;
}

// Looks at the number alone and not at the error's domain, so a list of codes has a meaning only
// within the branch of one site.
bool codeIn(const platform::Error &e, std::initializer_list<qint64> codes)
{
    for (qint64 code : codes)
        if (e.code() == code)
            return true;
    return false;
}

// For descriptions that carry more than the phrase: "Could not resolve host: example" is found by
// "resolve host".
bool contains(const platform::Error &e, const QString &text)
{
    return e.localizedDescription().contains(text, Qt::CaseInsensitive);
}

using E = const platform::Error &;

// The rules every online service ends with, in this order: a sign-in that failed inside the program, the
// upload's own sign-in, the export, the user, the albums, the permission (which each service tells its own
// way) and the upload limit.
void appendUploadRules(std::vector<Rule> &rules, std::function<bool(E)> permission)
{
    // The first rule takes every request of type 1 whatever its description, so a service that
    // wants other words for a failed sign-in must put its rule ahead of this list. An
    // InvalidAuthError of type 5 gets the upload's sign-in text; with a type other than 1 or 5 it
    // matches nothing here unless the permission test takes it, and goes on to the service's last
    // rule.
    const std::vector<Rule> tail = {
        {[](E, int64_t t) { return t == 1; }, "Internal error for auth title",
         "Internal error for auth message", Fill::CodeName},
        {[](E e, int64_t t) { return desc(e, kInvalidAuthError) && t == 5; },
         "Invalid Upload Auth error title", "Invalid Upload Auth error message", Fill::Name},
        {[](E e, int64_t) { return desc(e, kImageNotFoundError); }, "export error title",
         "export error message", Fill::None},
        {[](E e, int64_t) { return desc(e, kInvalidUserError); }, "Invalid user error title",
         "Invalid user  error message", Fill::Name},
        {[](E e, int64_t) { return desc(e, kMaxAlbumCountError); }, "MaxCount error title",
         "MaxCount error message", Fill::None},
        {[](E e, int64_t) { return desc(e, kAlbumNotFoundError); }, "Album Not Found error title",
         "Album Not Found error message", Fill::Name},
        {[permission = std::move(permission)](E e, int64_t) { return permission(e); },
         "Insufficient permission error title", "Insufficient permission  error message", Fill::NameName},
        {[](E e, int64_t) { return desc(e, kUploadLimitError); }, "Upload Limit error title",
         "Upload Limit error message", Fill::None},
    };
    // Added behind what the service has already listed, so the service's own rules are tried
    // first.
    rules.insert(rules.end(), tail.begin(), tail.end());
}

// The rules of the photo service, which Tumblr and Evernote follow with their own differences.
std::vector<Rule> photoServiceRules(std::function<bool(E)> network, std::function<bool(E)> permission,
                                    bool authExpired)
{
    // The network rule leads, so a connection lost during sign-in is told as a network error and
    // not as a bad account.
    std::vector<Rule> rules;
    rules.push_back({[network](E e, int64_t) { return network(e); }, "Network_error_title",
                     "Network_error_message", Fill::Name});
    // Code 9 is taken for every request type. It stands before the sign-in rules, so an expired
    // sign-in is named as such even when the request was of type 1.
    if (authExpired)
        rules.push_back({[](E e, int64_t) { return e.code() == 9; }, "Invalid Auth error title",
                         "Authentication Expired error message", Fill::None});
    // Must come before the common rules: their first entry would otherwise claim this error, being
    // of type 1, and show the internal text with its code.
    rules.push_back({[](E e, int64_t t) { return desc(e, kInvalidAuthError) && t == 1; },
                     "Invalid Auth error title", "Invalid Auth  error message", Fill::Name});
    // The last use of the permission test in this function, so it can be moved instead of copied.
    appendUploadRules(rules, std::move(permission));
    return rules;
}

// Accepts everything, so it has to be the last rule of a list; a rule placed after it would never
// be tried.
const Rule kInternal{[](E, int64_t) { return true; }, "Internal error title", "Internal error message",
                     Fill::CodeName};

// Builds the list anew for each call. Every list returned ends with a rule that is always true,
// and setErrorMessage relies on this to find a text for any error. Keep such a rule last when
// adding a site.
std::vector<Rule> rulesFor(const QString &site)
{
    // A lost connection is known by its code for some services and by its description for others,
    // so each branch picks the test that suits it.
    const auto byCode = [](E e) { return codeIn(e, {-1004, -1009}); };
    const auto byDescription = [](E e) { return desc(e, kNetworkConnectionError); };
    if (site == kFlickrSiteId) {
        // Both the network and the permission are told by the description here; the code is only
        // shown in messages, never tested.
        auto rules = photoServiceRules(
            byDescription, [](E e) { return desc(e, kInsufficientPermissionError); }, false);
        rules.push_back(kInternal);
        return rules;
    }
    if (site == kTumblrSiteId) {
        // The permission is told by code -1012, but with request type 1 the sign-in rule comes
        // earlier and takes that code.
        auto rules = photoServiceRules(
            byCode, [](E e) { return e.code() == -1012; }, false);
        rules.push_back(kInternal);
        return rules;
    }
    if (site == kEverNoteSiteid) {
        // The only caller that asks for the code 9 rule, so code 9 has no special text for the
        // other two services.
        auto rules = photoServiceRules(
            byCode, [](E e) { return desc(e, kInsufficientPermissionError); }, true);
        rules.push_back(kInternal);
        return rules;
    }
    if (site == kDropboxSiteID) {
        // Either sign of a lost connection will do here. Code 401 stands ahead of the common
        // rules, so it gets the Dropbox text even for request type 1, which those rules would
        // otherwise claim.
        std::vector<Rule> rules = {
            {[byCode](E e, int64_t) { return byCode(e); }, "Network_error_title", "Network_error_message",
             Fill::Name},
            {[byDescription](E e, int64_t) { return byDescription(e); }, "Network_error_title",
             "Network_error_message", Fill::Name},
            {[](E e, int64_t) { return e.code() == 401; }, "Insufficient dropbox permission error title",
             "Insufficient dropbox permission  error message", Fill::NameName},
        };
        appendUploadRules(rules, [](E e) { return desc(e, kInsufficientPermissionError); });
        rules.push_back(kInternal);
        return rules;
    }
    if (site == kGoogleDriveSiteId) {
        // The refused sign-in is tested before the request type, so it is still told as a refusal
        // when the request was itself of type 1. The album, export and limit descriptions have no
        // rule here and end in the internal text with the code.
        return {
            {[byCode](E e, int64_t) { return byCode(e); }, "Network_error_title", "Network_error_message",
             Fill::Name},
            // The service no longer takes the account's sign-in: the account is signed out, and the
            // person is told to sign in again.
            {[](E e, int64_t) { return isSignInRefused(e.userInfo()); }, "Invalid Auth error title",
             "Invalid Auth  error message", Fill::Name},
            {[](E, int64_t t) { return t == 1; }, "Internal error for auth title",
             "Internal error for auth message", Fill::CodeName},
            kInternal,
        };
    }
    if (site == kYouTubeSiteId) {
        // Descriptions are tried before the request type, so a known reason is named even during
        // sign-in. Of the type 1 rules the narrower must stay first: code -1001 gives the timeout
        // message, while code 400 with no known description goes on to the next rule, which shows
        // the number.
        return {
            {[](E e, int64_t) { return desc(e, kNetworkConnectionError); }, "Network_error_title_for_youtube",
             "Network_error_message_for_youtube", Fill::None},
            {[](E e, int64_t) { return desc(e, kInvalidUserError); },
             "Invalid user information title for youtube", "Invalid user informaton message for youtube",
             Fill::None},
            {[](E e, int64_t) { return desc(e, kServiceTemporarilyUnavailableError); },
             "Service temporarily unavailable error title for youtube",
             "Service temporarily unavailable error message for youtube", Fill::None},
            {[](E e, int64_t) { return desc(e, kBadRequestError); }, "Bad Request error title",
             "Bad request error message", Fill::None},
            {[](E e, int64_t) { return desc(e, kVideoSizeExceedsError); }, "Video size exceeds title",
             "Video size exceeds message", Fill::None},
            {[](E e, int64_t) { return desc(e, kMaximumPlayDurationError); },
             "Video exceeds maximim duration title", "Video exceeds maximum duration message", Fill::None},
            {[](E e, int64_t) { return desc(e, kInvalidVideoFormatError); }, "Video unsupported format title",
             "Video unsupported format message", Fill::None},
            {[](E e, int64_t) { return desc(e, kVideoFileDoesNotExistError); },
             "Video file doesnot exists title", "Video file doesnot exists message", Fill::None},
            {[](E e, int64_t t) { return t == 1 && e.code() == -1001; },
             "Internal error for Youtube auth title", "Youtube timeout error message", Fill::None},
            {[](E, int64_t t) { return t == 1; }, "Internal error for Youtube auth title",
             "Internal error message for youtube", Fill::Code},
            {[](E, int64_t) { return true; }, "Internal error title for youtube",
             "Internal error message for youtube", Fill::Code},
        };
    }
    if (site == kFTPSiteId) {
        // Also lends its texts to two rules inside the list, which must end in the default words
        // before the later rules by request type can claim the error.
        const Rule fallback{[](E, int64_t) { return true; }, "FTP Default error title",
                            "FTP Default error message", Fill::None};
        // Codes are tried first and the request type mostly settles what they leave open. Code 9
        // shows it: "No route to host" in the description gives the network text; without it, type
        // 5 gives folder access, type 7 the file fetch, type 8 the folder creation, and other
        // types the default. An unlisted code with type 7 gets the internal text with its number.
        return {
            {[](E e, int64_t) { return e.code() == -550; }, "FTP Source Not Found error title",
             "FTP Source Not Found error message", Fill::None},
            {[](E e, int64_t) { return e.code() == 5; }, "Duplicate Folder error title",
             "Duplicate Folder error message", Fill::None},
            {[](E e, int64_t) { return e.code() == platform::kFtpSecureConnectionRefused; },
             "FTP Secure Connection error title", "FTP Secure Connection error message", Fill::None},
            {[](E e, int64_t) {
                 // The server name is blamed only if the network is up; offline, no name can be
                 // resolved, and the error goes on to the next rule. The monitor is asked last,
                 // after the two cheaper tests have passed.
                 return codeIn(e, {6, 28, 57, 60, 65}) && contains(e, kFTPServerErrorDesc) && networkActive();
             },
             "FTP Invalid Server Error Title", "FTP Invalid Server Error Message", Fill::None},
            {[](E e, int64_t) {
                 // The same codes without conditions, so this must follow the narrower rule above.
                 // Code 6 without "resolve host" in its description ends here.
                 return codeIn(e, {6, 28, 57, 60, 65});
             },
             "FTP Network error title", "FTP Network error message", Fill::None},
            {[](E e, int64_t) {
                 // Must precede the plain rules for 7 and 9, which would blame the server or its
                 // permissions for a host that cannot be reached.
                 return codeIn(e, {7, 9}) && contains(e, kFTPNetworkErrorDesc);
             },
             "FTP Network error title", "FTP Network error message", Fill::None},
            {[](E e, int64_t) { return e.code() == 7; }, "FTP Invalid Server Error Title",
             "FTP Invalid Server Error Message", Fill::None},
            {[](E e, int64_t t) { return e.code() == 9 && t == 5; }, "FTP Folder Access Denied Error Title",
             "FTP Folder Access Denied Error Message", Fill::None},
            {[](E e, int64_t t) { return e.code() == 9 && t == 7; }, "FTP File Fetch error title",
             "FTP File Fetch error message", Fill::None},
            {[](E e, int64_t t) { return e.code() == 9 && t == 8; }, "FTP Folder Creation error title",
             "FTP Folder Creation error message", Fill::None},
            // Code 9 of any other request: the default texts rather than a blank alert.
            {[](E e, int64_t) { return e.code() == 9; }, fallback.title, fallback.message, Fill::None},
            {[](E e, int64_t t) {
                 // These are the positive 550 and 25; the negative -550, a missing source file,
                 // was taken by the first rule.
                 return codeIn(e, {25, 550}) && t == 5;
             },
             "FTP Access Denied Error Title", "FTP Access Denied Error Message", Fill::None},
            {[](E e, int64_t) {
                 // Type 5 has been taken just above, so this speaks for the other request types.
                 return codeIn(e, {25, 550});
             },
             "FTP Folder Access Denied Error Title", "FTP Folder Access Denied Error Message", Fill::None},
            {[](E e, int64_t) { return e.code() == 67; }, "FTP Invalid Login Error Title",
             "FTP Invalid Login Error Message", Fill::None},
            {[](E e, int64_t t) {
                 // Only for a folder creation, type 8, do these codes point to the folder's name
                 // or place.
                 return codeIn(e, {500, 553}) && t == 8;
             },
             "FTP Invalid Folder Creation error title", "FTP Invalid Folder Creation error message",
             Fill::None},
            {[](E e, int64_t) {
                 // Stops the two codes before the rules by request type: a 500 with type 7 shows
                 // the default texts, not the internal error with its number. Among the rules that
                 // follow, a lost connection at sign-in must likewise stay before the general one
                 // for type 1.
                 return codeIn(e, {500, 553});
             },
             fallback.title, fallback.message, Fill::None},
            {[](E e, int64_t t) { return t == 1 && e.code() == kNetworkConnectionErrorCode; },
             "FTP Network error title", "FTP Network error message", Fill::None},
            {[](E, int64_t t) { return t == 1; }, "FTP Default Authentication error title",
             "FTP Default Authentication error message", Fill::Code},
            {[](E, int64_t t) { return t == 7 || t == 8; }, "FTP Internal error title",
             "FTP Internal error message", Fill::Code},
            {[](E e, int64_t) { return e.code() == kNetworkConnectionErrorCode; }, "FTP Network error title",
             "FTP Network error message", Fill::None},
            fallback,
        };
    }
    if (site == kSFTPSiteId) {
        // Unlike the FTP list, an error without a rule of its own is told here as a network
        // failure.
        const Rule fallback{[](E, int64_t) { return true; }, "SFTP Network error title",
                            "SFTP Network error message", Fill::None};
        // The codes are not those of the FTP list: 7 means refused access here and a bad server
        // there. The request type matters for code 6 alone, where 8, 7 and 5 each have a text and
        // other types get the fallback's.
        return {
            {[](E e, int64_t) { return e.code() == -550; }, "FTP Source Not Found error title",
             "FTP Source Not Found error message", Fill::None},
            {[](E e, int64_t) { return e.code() == 1; }, "FTP Invalid Login Error Title",
             "FTP Invalid Login Error Message", Fill::None},
            {[](E e, int64_t) {
                 // Both codes share one text with FTP, although FTP reaches it from other numbers.
                 return codeIn(e, {2, 4});
             },
             "FTP Invalid Server Error Title", "FTP Invalid Server Error Message", Fill::None},
            {[](E e, int64_t) { return e.code() == 5; }, "Duplicate Folder error title",
             "Duplicate Folder error message", Fill::None},
            {[](E e, int64_t t) { return e.code() == 6 && t == 8; }, "SFTP No Path Folder Creation Title",
             "SFTP No Path Folder Creation message", Fill::None},
            {[](E e, int64_t t) { return e.code() == 6 && t == 7; }, "SFTP No Path Title",
             "SFTP No Path message", Fill::None},
            {[](E e, int64_t t) { return e.code() == 6 && t == 5; }, "SFTP No Path Upload Title",
             "SFTP No Path Upload message", Fill::None},
            {[](E e, int64_t) { return e.code() == 6; }, fallback.title, fallback.message, Fill::None},
            {[](E e, int64_t) { return e.code() == 7; }, "FTP Access Denied Error Title",
             "FTP Access Denied Error Message", Fill::None},
            {[](E e, int64_t) {
                 // Nothing more helpful can be said for these, so the message carries the number:
                 // code 12 puts 12 in the text.
                 return codeIn(e, {8, 9, 12});
             },
             "SFTP Internal error Title", "SFTP Internal error message", Fill::Code},
            {[](E e, int64_t) { return e.code() == 10; }, "SFTP Server Problem error Title",
             "SFTP Server Problem error message", Fill::Code},
            fallback,
        };
    }
    // A site outside the tables (a plug-in's own): the common default texts.
    return {kInternal};
}

// Gives the name put into the messages. Five services have a fixed name; others are looked up by
// site.
QString displayNameFor(const QString &site)
{
    if (site == kFlickrSiteId)
        return kFlickr;
    if (site == kTumblrSiteId)
        return kTumblr;
    if (site == kEverNoteSiteid)
        return kEvernote;
    if (site == kDropboxSiteID)
        return kDropbox;
    if (site == kGoogleDriveSiteId)
        return kGoogleDrive;
    const QString name = RKPublishUtility::siteNameForSite(site);
    // The site's identifier stands in for a missing name, so the message does not have a gap where
    // the service should be named.
    return name.isEmpty() ? site : name;
}

} // namespace

// Holds for the whole process until changed. A test should put back -1, or later FTP texts keep
// using the forced answer.
void RKErrorUtility::setNetworkActiveForTesting(int active)
{
    gNetworkActiveForTesting = active;
}

// Title and message are written together from the one rule that matched. For instance, Evernote
// with code 9 skips the network rule, takes the expiry rule and shows its message without filling
// anything in.
void RKErrorUtility::setErrorMessage(QString &message, QString &title, const platform::Error &error,
                                     const QString &site, int64_t requestType)
{
    // The cast is for the %d of the log line alone; the message is filled with the uncast code.
    if (site == kEverNoteSiteid)
        qCDebug(lcErrorTexts, "errr code= %d", int(error.code()));
    if (site == kGoogleDriveSiteId)
        qCDebug(lcErrorTexts, "Google Drive Error Code %d", int(error.code()));
    const QString name = displayNameFor(site);
    // The list is a temporary that the loop keeps alive until it ends, so the reference to each
    // rule stays valid.
    for (const Rule &rule : rulesFor(site)) {
        if (!rule.when(error, requestType))
            continue;
        title = L(rule.title);
        message = filled(rule.message, rule.fill, error, name);
        // Stopping at the first match is what gives the lists their order; going on would let the
        // general last rule overwrite the specific text.
        return;
    }
}

// Has no request type to go by, so the rule lists are not used and each site has its own chain of
// tests. A change to a site's codes has to be made both here and in rulesFor.
void RKErrorUtility::setUploadErrorMessage(QString &message, const platform::Error &e, const QString &site)
{
    const auto key = [&message](const char *k) { message = L(k); };
    // Some services are quoted in their own words instead of being given a text from the program.
    const QString description = e.localizedDescription();
    // A bad sign-in, an unknown user and a missing permission share one line here, though the
    // alert tells them apart.
    if (site == kFlickrSiteId) {
        if (desc(e, kNetworkConnectionError))
            key("Network connection error for upload");
        else if (desc(e, kInvalidAuthError) || desc(e, kInvalidUserError) ||
                 desc(e, kInsufficientPermissionError))
            message = L("Auth error for upload").arg(QStringLiteral("Flickr"));
        else if (desc(e, kImageNotFoundError))
            key("File missing error for upload");
        else if (desc(e, kMaxAlbumCountError))
            key("Maximum album count error");
        else if (desc(e, kAlbumNotFoundError))
            key("Album not found error");
        else if (desc(e, kUploadLimitError))
            key("Upload limit error");
        else
            key("Internal error for upload");
    } else if (site == kYouTubeSiteId) {
        // Only the descriptions listed are recognized; the code is not looked at.
        if (desc(e, kNetworkConnectionError))
            key("Network connection error for upload");
        else if (desc(e, kInvalidUserError))
            message = L("Auth error for upload").arg(QStringLiteral("YouTube"));
        else if (desc(e, kServiceTemporarilyUnavailableError))
            key("Service Temporarily Unavailable");
        else if (desc(e, kBadRequestError))
            key("Bad Request error title");
        else if (desc(e, kVideoSizeExceedsError))
            key("Video size exceeds");
        else if (desc(e, kMaximumPlayDurationError))
            key("Maximum play duration for video");
        else if (desc(e, kInvalidVideoFormatError))
            message = L("Unsupported video format").arg(QStringLiteral("YouTube"));
        else if (desc(e, kVideoFileDoesNotExistError))
            key("File missing error for upload");
        else
            key("Internal error for upload");
    } else if (site == kGoogleDriveSiteId) {
        // The refusal must be tested before the domain: refusingSignIn keeps the domain and code
        // of the error it marks, so a marked error from the service would otherwise read as a
        // permission problem. For the same reason code 403 counts as a sign-in problem only when
        // it comes from another domain.
        if (codeIn(e, {-1009, -1004}))
            key("Network connection error for upload");
        else if (isSignInRefused(e.userInfo()))
            message = L("Auth error for upload").arg(kGoogleDrive);
        else if (e.domain() == kGoogleDrivePermissionError)
            message = L("Upload Permission Error").arg(kGoogleDrive);
        else if (e.code() == 403)
            message = L("Auth error for upload").arg(kGoogleDrive);
        else if (desc(e, kVideoFileDoesNotExistError))
            key("File missing error for upload");
        else
            key("Internal error for upload");
    } else if (site == kEverNoteSiteid) {
        // Two codes have a text of the program's own; for the rest the service's description is
        // shown as it came.
        if (e.code() == 10)
            key("Duplicate note error message");
        else if (e.code() == 9)
            key("Authentication Expired error message");
        else
            message = description;
    } else if (site == kTumblrSiteId) {
        // No code is interpreted; an empty description is replaced at the end of the function.
        message = description;
    } else if (site == kDropboxSiteID) {
        // Code 403 is shown as a folder that already exists, and every other code in the service's
        // words.
        if (e.code() == 403)
            key("Duplicate Folder error message");
        else
            message = description;
    } else if (site == kFTPSiteId) {
        // Follows the order of the alert's rules: code 6 with "resolve host" gives the server line
        // when the network is up and the network line when it is down. Codes 7 and 9 are first
        // searched for "No route to host"; only then does 7 mean the server and 9 refused access.
        if (codeIn(e, {-550, 500}))
            key("File missing error for upload");
        else if (e.code() == 5)
            key("Duplicate Folder error title");
        else if (codeIn(e, {6, 28, 57, 60, 65}))
            key(contains(e, kFTPServerErrorDesc) && networkActive() ? "Invalid server error"
                                                                    : "Network connection error for upload");
        else if (codeIn(e, {7, 9}) && contains(e, kFTPNetworkErrorDesc))
            key("Network connection error for upload");
        else if (e.code() == 7)
            key("Invalid server error");
        else if (codeIn(e, {9, 25, 550}))
            key("Access denied error");
        else if (e.code() == 67)
            key("Invalid login credential error");
        else
            key("Internal error for upload");
    } else if (site == kSFTPSiteId) {
        // Codes 3 and 11 are named as network failures here because this chain ends in the
        // internal line, whereas the alert's list ends in a network text.
        if (e.code() == 1)
            key("Invalid login credential error");
        else if (codeIn(e, {2, 4}))
            key("Invalid server error");
        else if (codeIn(e, {3, 11}))
            key("Network connection error for upload");
        else if (e.code() == 5)
            key("Duplicate Folder error title");
        else if (e.code() == 6)
            key("Invalid path error");
        else if (e.code() == 7)
            key("Insufficient access privileges");
        else if (e.code() == 10)
            key("Server problem error");
        else if (e.code() == -550)
            key("File missing error for upload");
        else
            key("Internal error for upload");
    } else if (desc(e, kImageNotFoundError) || desc(e, kVideoFileDoesNotExistError)) {
        // For a site without a chain of its own, only the program's shared descriptions are
        // understood, since its codes could mean anything.
        key("File missing error for upload");
    } else if (desc(e, kNetworkConnectionError)) {
        key("Network connection error for upload");
    } else {
        key("Internal error for upload");
    }
    // A service's own description may be empty: the default line then.
    if (message.isEmpty())
        key("Internal error for upload");
}
