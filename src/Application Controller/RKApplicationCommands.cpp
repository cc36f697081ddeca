/*
 * Fills the main menus with the commands that need no document and carries out those for help,
 * mail, web pages and the phone link. Commands owned elsewhere run through stored openers, which
 * the menu items look up each time they are validated or chosen, so an opener may be set after
 * installation. The menu actions refer back to this object, which therefore has to outlive their
 * use. Commands that lead to an address build it as text and pass it to one private function,
 * which uses the replaceable opener or the desktop's own.
 */
#include "Application Controller/RKApplicationCommands.h"

#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKWindowState.h"
#include "DeviceLink/RKAppPairHandler.h"
#include "Global Declarations/RKAppServices.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "UI/PolishedWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace {

// The product's addresses.
const QString kSupportMailId = QStringLiteral("ravik-support@brightfold.com");
const QString kHelpPage = QStringLiteral("https://www.brightfold.com/ravik/help/");
// A key in the RKRegisterLink property list, not an address itself.
const QString kBrightfoldSiteLink = QStringLiteral("SiteLink");

// Encodes as UTF-8 and escapes reserved characters, so "a b&c" becomes "a%20b%26c" and an
// ampersand in the text cannot start a new mail field.
QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A resource that is not found gives an empty map, which callers treat as nothing to open.
QVariantMap bundlePropertyList(const QString &name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("plist"));
    return path.isEmpty() ? QVariantMap() : platform::PropertyList::readFile(path).toMap();
}

} // namespace

RKApplicationCommands::RKApplicationCommands(QWidget *window) : mWindow(window)
{
}

// Adds items in the order they appear in each menu. Each call adds them anew, so it belongs once
// to each menu.
void RKApplicationCommands::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    // The returned function refers to the opener member itself, not to a copy, which is what lets
    // a later setter take effect. Only members may be passed here; a temporary would be gone by
    // the time the item is chosen.
    const auto opens = [](const Opener &opener) {
        return [&opener](QAction *) {
            if (opener)
                opener();
        };
    };
    const auto has = [](const Opener &opener) { return [&opener](const QAction *) { return bool(opener); }; };
    // Also refuses while a modal window runs or a sheet hangs on the main window, so the panel
    // cannot open over either.
    const auto hasWithoutSheet = [this](const Opener &opener) {
        return [this, &opener](const QAction *) {
            return opener && !RKWindowState::modalWindowRuns() && !RKWindowState::hasAttachedSheet(mWindow);
        };
    };
    QMenu *ravik = menu.menu(M::Ravik);
    // The quit item stays last: the application controller put it there first.
    QAction *quit = ravik->actions().value(0);
    // The menu's addItem creates the item first; it is then taken out and put back in front of
    // quit. Successive calls thus keep their own order, with quit still last.
    const auto addBeforeQuit = [&](const QString &command, const QString &title, const Opener &opener,
                                   RKMainMenu::Check check, const QKeySequence &keys = {}) {
        QAction *item = menu.addItem(M::Ravik, command, title, opens(opener), std::move(check), 0, keys);
        if (quit) {
            ravik->removeAction(item);
            ravik->insertAction(quit, item);
        }
        return item;
    };
    const auto separatorBeforeQuit = [&] {
        if (quit)
            ravik->insertSeparator(quit);
        else
            ravik->addSeparator();
    };
    addBeforeQuit(QStringLiteral("orderFrontStandardAboutPanel:"), QStringLiteral("About Ravik"), mShowAbout,
                  has(mShowAbout));
    separatorBeforeQuit();
    addBeforeQuit(QStringLiteral("showPreferencePanel:"), QStringLiteral("Preferences…"),
                  mShowPreferencePanel, hasWithoutSheet(mShowPreferencePanel),
                  QKeySequence(Qt::CTRL | Qt::Key_Comma));
    separatorBeforeQuit();
    QAction *whatsNew =
        addBeforeQuit(QStringLiteral("whatsNew:"), QStringLiteral("What's New"), mWhatsNew, has(mWhatsNew));
    // Replaces the English title given at creation with the localized one.
    RKMainMenu::setTitle(whatsNew, platform::localized(QStringLiteral("Whats_New_Title")));
    QAction *rate = addBeforeQuit(QStringLiteral("rateAndReview:"), QStringLiteral("Rate and Review"),
                                  mRateAndReview, has(mRateAndReview));
    RKMainMenu::setTitle(rate, platform::localized(QStringLiteral("Rate and Review")));
    QAction *update =
        addBeforeQuit(QStringLiteral("manualUpdate:"), QStringLiteral("Check for Updates…"), mCheckForUpdates,
                      [this](const QAction *) {
                          // Without a canCheck function, having an opener is enough to enable the
                          // item.
                          return mCheckForUpdates && (!mCanCheckForUpdates || mCanCheckForUpdates());
                      });
    RKMainMenu::setTitle(update, platform::localized(QStringLiteral("Check_For_Updates_Menu_Title")));
    separatorBeforeQuit();
    addBeforeQuit(QStringLiteral("hide:"), QStringLiteral("Hide Ravik"), mHide, has(mHide),
                  QKeySequence(Qt::CTRL | Qt::Key_H));
    separatorBeforeQuit();

    menu.addSeparator(M::File);
    QAction *companion = menu.addItem(M::File, QStringLiteral("publishCompanionService:"),
                                      platform::localized(QStringLiteral("Device_Link_Menu_Title")),
                                      [this](QAction *item) { publishCompanionService(item); });
    // Begins unchecked; publishCompanionService sets the mark from then on.
    companion->setCheckable(true);
    companion->setChecked(false);

    menu.addItem(
        M::Window, QStringLiteral("performMiniaturize:"), QStringLiteral("Minimize"),
        [this](QAction *) {
            // The window is held by a QPointer, so it reads as null once destroyed and the item
            // does nothing.
            if (mWindow)
                mWindow->showMinimized();
        },
        [this](const QAction *) { return mWindow && mWindow->isVisible() && !mWindow->isMinimized(); }, 0,
        QKeySequence(Qt::CTRL | Qt::Key_M));
    menu.addItem(
        M::Window, QStringLiteral("performZoom:"), QStringLiteral("Zoom"),
        [this](QAction *) {
            // Zooming is a PolishedWindow feature; for a window of another class the cast gives
            // null and nothing happens.
            if (auto *window = qobject_cast<PolishedWindow *>(mWindow.data()))
                window->zoom();
        },
        [this](const QAction *) { return mWindow && mWindow->isVisible() && !mWindow->isFullScreen(); });
    menu.addSeparator(M::Window);
    menu.addItem(M::Window, QStringLiteral("showRavik:"), QStringLiteral("Ravik"), opens(mShowRavik),
                 has(mShowRavik), 0, QKeySequence(Qt::CTRL | Qt::Key_1));

    menu.addItem(
        M::Help, QStringLiteral("displayHelp:"), QStringLiteral("Ravik Help"),
        [this](QAction *) { displayHelp(); }, {}, 0, QKeySequence(Qt::Key_F1));
    menu.addItem(M::Help, QStringLiteral("contactSupport:"), QStringLiteral("Contact Support…"),
                 [this](QAction *) { contactSupport(); });
    menu.addItem(M::Help, QStringLiteral("showAcknowledgements:"), QStringLiteral("Acknowledgements"),
                 [this](QAction *) { showAcknowledgements(); });
    menu.addSeparator(M::Help);
    menu.addItem(M::Help, QStringLiteral("tellAFriend:"), QStringLiteral("Tell a Friend…"),
                 [this](QAction *) { tellAFriend(); });
    menu.addItem(M::Help, QStringLiteral("brightfoldSite:"), QStringLiteral("Brightfold Web Site"),
                 [this](QAction *) { brightfoldSite(); });
}

// Toggles the phone link. One handler is kept among the application services and reused, so its
// publishing state lasts between calls. The item may be null; only the check mark is then left
// out.
void RKApplicationCommands::publishCompanionService(QAction *item)
{
    RKAppServices *services = RKAppServices::appServices();
    auto handler =
        std::dynamic_pointer_cast<RKAppPairHandler>(services->serviceObjectForKey(kCompanionService));
    // Nothing registered under the key, or an object of another type, leads to a new handler.
    // Registering it lets the next call find the same one.
    if (!handler) {
        handler = std::make_shared<RKAppPairHandler>(mWindow);
        services->registerServiceObject(handler, kCompanionService);
    }
    // The connection can outlast the menu item, so the item is held weakly.
    QPointer<QAction> shown(item);
    // Each call connects a fresh lambda, and Qt cannot recognise it as a duplicate. Without the
    // disconnect, every use would add another update of the mark.
    QObject::disconnect(handler.get(), &RKAppPairHandler::publishingChanged, this, nullptr);
    connect(handler.get(), &RKAppPairHandler::publishingChanged, this, [shown](bool publishing) {
        if (shown)
            shown->setChecked(publishing);
    });
    // Qt flips a checkable item before it runs: the link's own state decides.
    if (handler->isPublishing()) {
        handler->stopPublish();
        if (item)
            item->setChecked(false);
        return;
    }
    // Checked while publishing starts, then set to what the handler reports, so a link that did
    // not start ends unchecked.
    if (item)
        item->setChecked(true);
    handler->publishService();
    if (item)
        item->setChecked(handler->isPublishing());
}

// Returns false for an empty address without calling an opener, so a missing property list entry
// needs no check by the caller.
bool RKApplicationCommands::open(const QString &address) const
{
    if (address.isEmpty())
        return false;
    if (mOpenUrl)
        return mOpenUrl(address);
    return QDesktopServices::openUrl(QUrl(address));
}

void RKApplicationCommands::displayHelp()
{
    open(kHelpPage);
}

// Both parts go into one arg call, which replaces them in a single pass. In chained calls the
// "%20" of an encoded subject could be taken for a place marker. The subject "My idea" gives
// "SUBJECT=My%20idea".
QString RKApplicationCommands::supportAddress(const QString &address, const QString &subject)
{
    return QStringLiteral("mailto:%1?%2")
        .arg(address, QStringLiteral("SUBJECT=%1").arg(percentEncoded(subject)));
}

void RKApplicationCommands::contactSupport()
{
    open(supportAddress(kSupportMailId, platform::localized(QStringLiteral("Feedback"))));
}

// Opens the bundled page as a file URL, and does nothing if the bundle lacks it.
void RKApplicationCommands::showAcknowledgements()
{
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("acknowledgement"),
                                                                        QStringLiteral("html"));
    if (!path.isEmpty())
        open(QUrl::fromLocalFile(path).toString());
}

// Leaves the recipient empty for the user to fill in. Subject "Hi" with paragraphs "A" and "B"
// gives "mailto:?SUBJECT=Hi&BODY=A%0D%0DB%0D%0D".
QString RKApplicationCommands::tellAFriendAddress(const QString &subject, const QStringList &paragraphs)
{
    QString body;
    for (const QString &paragraph : paragraphs)
        body += paragraph + QStringLiteral("\r\r");
    return QStringLiteral("mailto:%1?%2&%3")
        .arg(QString(), QStringLiteral("SUBJECT=%1").arg(percentEncoded(subject)),
             QStringLiteral("BODY=%1").arg(percentEncoded(body)));
}

// Takes subject and paragraphs from the bundled TellAFriend list; with no such list no mail is
// opened.
void RKApplicationCommands::tellAFriend()
{
    const QVariantMap mail = bundlePropertyList(QStringLiteral("TellAFriend"));
    if (mail.isEmpty())
        return;
    open(tellAFriendAddress(mail.value(QStringLiteral("MailTitle")).toString(),
                            mail.value(QStringLiteral("MailMessage")).toStringList()));
}

// A missing list or entry yields an empty address, which opens nothing.
void RKApplicationCommands::brightfoldSite()
{
    open(bundlePropertyList(QStringLiteral("RKRegisterLink")).value(kBrightfoldSiteLink).toString());
}
