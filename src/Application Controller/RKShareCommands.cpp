/*
 * Fills the Share menu and sends the selected documents to a publishing site, a mail client or
 * another program. The menu is rebuilt each time it opens, from the current selection, the
 * validated accounts and the stored list of applications. Mail and application sends share one
 * path: startSend gathers the documents and makes a folder, a pool thread writes the files there,
 * and finishSend, back on the main thread, reports failures and hands the files on. One Send
 * object carries the state through these stages, and the folder has to outlast the function that
 * made it, since the receiving program reads from it later.
 */
#include "Application Controller/RKShareCommands.h"

#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/ChildProcess.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceExportController.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

Q_LOGGING_CATEGORY(lcShare, "ravik.share")

namespace {

const QString kActiveApplications = QStringLiteral("ActiveApplications");
const QString kApplicationName = QStringLiteral("ApplicationName");
const QString kDefaultExportFormat = QStringLiteral("DefaultExportFormat");
// The two kinds of send. The kind decides which documents startSend takes and where finishSend
// passes the files.
constexpr int kSendToMail = 1;
constexpr int kSendToApplication = 4;
// Tags kept as the menu actions' data; the sites are numbered downwards from -11 in fillShareMenu.
constexpr int kSendToMenuTag = -9;
constexpr int kConfigureSharingTag = -19;

// The publishing sites of the menu in their order, then every other site a plug-in serves.
QStringList publishSites()
{
    QStringList sites = {kFTPSiteId,    kSFTPSiteId,    kYouTubeSiteId,    kEverNoteSiteid,
                         kTumblrSiteId, kDropboxSiteID, kGoogleDriveSiteId};
    // A site already in the fixed list is not added twice, and Flickr is left out even when a
    // plug-in serves it.
    for (const auto &[site, plugin] : RKPublishRequestProcessor::sharedRequestProcessor()->getPlugins())
        if (!sites.contains(site) && site != kFlickrSiteId)
            sites.append(site);
    return sites;
}

// The program a desktop entry runs: the first word of its Exec line.
QString programOfDesktopFile(const QString &file)
{
    QSettings entry(file, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const QString exec = entry.value(QStringLiteral("Exec")).toString();
    // value(0) gives an empty string for an empty command line, where first() would need an
    // element. sendToMail takes the empty string as no program.
    return platform::splitCommandLine(exec).value(0);
}

// Takes an id with or without its suffix: "editor" and "editor.desktop" both look for
// editor.desktop in the applications folders. The result is empty when there is no such file.
QString desktopFileOf(const QString &id)
{
    if (id.isEmpty())
        return {};
    const QString name = id.endsWith(QStringLiteral(".desktop")) ? id : id + QStringLiteral(".desktop");
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
}

} // namespace

// What one send carries from start to end. startSend fills the first three fields, the pool thread
// adds to the two lists, and finishSend reads them after the thread is done with them, so no lock
// is needed.
struct RKShareCommands::Send {
    int type = 0;
    QString application;
    QString folder;
    QStringList files;
    QStringList failedDocuments;
};

RKShareCommands::RKShareCommands(RKMainUIController *mainUIController, QWidget *window, Owner owner)
    : mMainUIController(mainUIController), mWindow(window), mOwner(std::move(owner))
{
    // The publish controller is shared and keeps one main UI controller, so the object registered
    // last is the one it knows.
    RKPublishController::sharedPublishController()->setMainUIController(this);
}

RKShareCommands::~RKShareCommands()
{
    // Unregisters only itself: a newer object may have taken the place meanwhile and must keep it.
    if (RKPublishController::sharedPublishController()->mainUIController() == this)
        RKPublishController::sharedPublishController()->setMainUIController(nullptr);
}

void RKShareCommands::installIn(RKMainMenu &menu)
{
    QMenu *share = menu.menu(RKMainMenu::Menu::Share);
    connect(share, &QMenu::aboutToShow, this, [this, share] { fillShareMenu(share); });
    // Refilled each time it opens; until then it holds its last item, so it opens like any menu (the
    // plug-ins and accounts are read once the window is up).
    QAction *configure = share->addAction(platform::localized(QStringLiteral("CONFIGURE_MENU_ITEM")));
    // A null account opens the sharing preferences with no account singled out.
    connect(configure, &QAction::triggered, this, [this] { openPreferenceSharing(nullptr); });
}

QList<std::shared_ptr<RKDocument>> RKShareCommands::selectedDocumentListInTheDocumentTray() const
{
    // Without a main controller the selection is empty, so sends end early and the menu lists
    // sites by account alone.
    return mMainUIController ? mMainUIController->selectedDocumentListInTheDocumentTray()
                             : QList<std::shared_ptr<RKDocument>>();
}

int RKShareCommands::currentWindowLayout() const
{
    return mMainUIController ? mMainUIController->currentWindowLayout() : 0;
}

// Rebuilds the whole menu. A site appears only if it takes the entire selection and has a
// validated account; during an upload the sites, Mail and the configure item give way to the
// cancel item.
void RKShareCommands::fillShareMenu(QMenu *menu)
{
    // Taking an action out of the menu does not delete it, nor the submenu it opens, so both are
    // deleted here or they would pile up with each opening. deleteLater keeps an item alive until
    // any signal it is still sending has been handled.
    for (QAction *item : menu->actions()) {
        menu->removeAction(item);
        if (item->menu())
            item->menu()->deleteLater();
        item->deleteLater();
    }
    RKPublishController *publisher = RKPublishController::sharedPublishController();
    QMenu *sendTo = menu->addMenu(platform::localized(QStringLiteral("SEND_TO_MENU_ITEM")));
    sendTo->menuAction()->setData(kSendToMenuTag);
    // Filled now and again each time it opens, so a change to the stored applications shows up
    // without rebuilding the Share menu.
    connect(sendTo, &QMenu::aboutToShow, this, [this, sendTo] { fillSendToMenu(sendTo); });
    fillSendToMenu(sendTo);

    if (publisher->isPublishing()) {
        menu->addSeparator();
        QAction *cancel = menu->addAction(platform::localized(QStringLiteral("CANCEL_UPLOAD")));
        cancel->setData(RKPublishController::kCancelUploadTag);
        connect(cancel, &QAction::triggered, publisher, [publisher] { publisher->cancelUpload(); });
        return;
    }
    const QList<std::shared_ptr<RKDocument>> selection = selectedDocumentListInTheDocumentTray();
    qCInfo(lcShare) << "share menu for" << selection.size() << "selected documents";
    bool first = true;
    int siteTag = -11;
    QStringList offered;
    for (const QString &site : publishSites()) {
        // The tag is taken before the site is tested, so a hidden site still uses up its number:
        // FTP is -11, SFTP -12 and YouTube -13, whether or not SFTP is shown.
        const int tag = siteTag--;
        const int media = RKPublishUtility::mediaTypeSupprotedForSite(site);
        // A media type of 2 accepts any document; otherwise each selected document must match. A
        // selection of types 0 and 1 rules out a site of type 0, while an empty selection rules
        // out none.
        bool takesAll = true;
        for (const auto &document : selection)
            takesAll = takesAll && (media == 2 || document->documentMediaType() == media);
        if (!takesAll)
            continue;
        QList<std::shared_ptr<RKAccount>> accounts;
        for (const auto &account : RKAccountsManager::sharedAccountsManager()->accountInformation())
            if (account->siteId() == site && account->isValidated())
                accounts.append(account);
        if (accounts.isEmpty())
            continue;
        // The separator is added with the first site offered, so a menu without sites gets no
        // stray one.
        if (first)
            menu->addSeparator();
        first = false;
        offered.append(site);
        QMenu *siteMenu = menu->addMenu(RKPublishUtility::siteNameForSite(site));
        siteMenu->menuAction()->setData(tag);
        connect(siteMenu, &QMenu::aboutToShow, this,
                [site] { qCInfo(lcShare).noquote() << "accounts of" << site << "shown"; });
        for (const auto &account : accounts) {
            // The publisher builds the account's destinations; the title is set here, with the
            // site's default name standing in for an account that has none.
            QMenu *destinations = publisher->fetchSubMenuForAccount(account, false, siteMenu);
            const QString name = account->accountName().isEmpty()
                                     ? RKPublishUtility::defaultAccountNameForSite(site)
                                     : account->accountName();
            destinations->setTitle(name);
            destinations->menuAction()->setData(account->getAccountId().toInt());
            siteMenu->addMenu(destinations);
        }
    }
    qCInfo(lcShare).noquote() << "share menu offers"
                              << (offered.isEmpty() ? QStringLiteral("no service") : offered.join(u' '));
    menu->addSeparator();
    QAction *mail = menu->addAction(platform::localized(QStringLiteral("Mail")));
    // Offered whatever is selected; with nothing selected startSend returns without doing
    // anything.
    connect(mail, &QAction::triggered, this, [this] { shareThroughMail(); });
    menu->addSeparator();
    QAction *configure = menu->addAction(platform::localized(QStringLiteral("CONFIGURE_MENU_ITEM")));
    configure->setData(kConfigureSharingTag);
    connect(configure, &QAction::triggered, this, [this] { openPreferenceSharing(nullptr); });
}

// Lists the applications stored in the preferences, in their order, with the configure item last.
void RKShareCommands::fillSendToMenu(QMenu *menu)
{
    menu->clear();
    const QVariantList applications =
        platform::UserDefaults::standardUserDefaults().arrayForKey(kActiveApplications);
    for (int index = 0; index < applications.size(); ++index) {
        const QVariantMap entry = applications.at(index).toMap();
        QAction *item = menu->addAction(entry.value(kApplicationName).toString());
        item->setData(index);
        // The entry is captured by value, so the item sends to the application it was made for
        // even if the stored list changes while the menu is open.
        connect(item, &QAction::triggered, this, [this, entry] { sendToApplication(entry); });
    }
    if (!applications.isEmpty())
        menu->addSeparator();
    QAction *configure = menu->addAction(platform::localized(QStringLiteral("CONFIGURE_MENU_ITEM")));
    connect(configure, &QAction::triggered, this, [this] {
        // False asks for the preferences without going to the sharing part, which
        // openPreferenceSharing asks for with true.
        if (mOwner.openPreferences)
            mOwner.openPreferences(false, nullptr);
    });
}

void RKShareCommands::openPreferenceSharing(RKAccount *account)
{
    if (mOwner.openPreferences)
        mOwner.openPreferences(true, account);
}

// Other tags are ignored.
void RKShareCommands::singleSignOnPublish(int tag)
{
    // Composing a message is the mail road here; the desktop has no other sharing services.
    if (tag == 111)
        shareThroughMail();
}

void RKShareCommands::shareThroughMail()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    startSend(kSendToMail, defaults.integerForKey(QStringLiteral("DefaultMailingFormat")), {});
}

void RKShareCommands::sendToApplication(const QVariantMap &entry)
{
    // The name shown in the menu is also the id by which attachDocumentsToApplication finds the
    // desktop entry. An entry without a format gives 0.
    startSend(kSendToApplication, entry.value(kDefaultExportFormat).toLongLong(),
              entry.value(kApplicationName).toString());
}

// Exports the selection on a pool thread and returns at once; the result comes through finishSend.
// All that the thread needs is settled before it starts.
void RKShareCommands::startSend(int sendToType, qint64 format, const QString &application)
{
    QList<std::shared_ptr<RKDocument>> documents;
    // An application gets only documents of media type 0; mail takes the whole selection.
    for (const auto &document : selectedDocumentListInTheDocumentTray())
        if (sendToType != kSendToApplication || document->documentMediaType() == 0)
            documents.append(document);
    if (documents.isEmpty())
        return;
    // Each send has a folder of its own: its files go to its recipient only.
    const QString base = platform::privateTemporaryFolder(QStringLiteral("RavikSend"));
    QTemporaryDir folder(base + QStringLiteral("/send-XXXXXX"));
    // Both failures leave while auto-remove is still on, so a folder that was created goes with
    // the local object.
    if (base.isEmpty() || !folder.isValid()) {
        platform::presentError(platform::localized(QStringLiteral("SEND_EXPORT_FAILED_TITLE")),
                               platform::localized(QStringLiteral("SEND_EXPORT_FOLDER_MSG")));
        return;
    }
    // From here the folder must outlive this function, because the thread writes into it later.
    // Each path that gives up before handing the files on has to remove it by hand.
    folder.setAutoRemove(false);
    auto send = std::make_shared<Send>();
    send->type = sendToType;
    send->application = application;
    send->folder = folder.path();
    const QString extension = RKPreferenceUtility::getFileExtensionForType(format);
    const QString type = RKPreferenceUtility::getFileFormatForType(format);
    // This object may be destroyed while the export runs. The guarded pointer is tested on the
    // main thread before finishSend is called.
    QPointer<RKShareCommands> self(this);
    // The list is copied into the task, and its shared pointers keep the documents alive until the
    // export ends.
    QThreadPool::globalInstance()->start([self, send, documents, extension, type] {
        for (const auto &document : documents) {
            // A movie is not encoded again: its export file is linked or copied under a free name,
            // so two movies of one name don't clash. For clip.final.mp4 the name is split into
            // "clip.final" and "mp4".
            if (auto *movie = dynamic_cast<RKMovieDocument *>(document.get())) {
                const QString path = movie->movieExportPath();
                const QString copy = platform::uniqueFilePath(
                    send->folder, QFileInfo(path).completeBaseName(), QFileInfo(path).suffix());
                if (QFileInfo(path).isFile() && platform::linkOrCopyFile(path, copy))
                    send->files.append(copy);
                else
                    send->failedDocuments.append(document->documentName());
                continue;
            }
            // A document that is neither movie nor image gets an empty path. That path is tested
            // first below, so the null image is not used and the document counts as failed.
            auto *image = dynamic_cast<RKImageDocument *>(document.get());
            const QString path =
                image ? platform::createUniqueFile(send->folder, document->documentName(), extension)
                      : QString();
            // The file already exists before the export, so its presence proves nothing. An export
            // that reports success but leaves it empty is counted as failed too.
            if (!path.isEmpty() && image->exportImageToURL(QUrl::fromLocalFile(path), type) &&
                QFileInfo(path).size() > 0) {
                send->files.append(path);
            } else {
                // Removes the unfinished file, so the folder holds nothing that isn't listed in
                // files.
                if (!path.isEmpty())
                    QFile::remove(path);
                send->failedDocuments.append(document->documentName());
            }
        }
        platform::onMainThread([self, send] {
            if (self)
                self->finishSend(send);
        });
    });
}

// A partial failure does not stop the send: with three documents and one failed, the message names
// that one and the other two files still go out.
void RKShareCommands::finishSend(const std::shared_ptr<Send> &send)
{
    if (!send->failedDocuments.isEmpty())
        platform::presentError(platform::localized(QStringLiteral("SEND_EXPORT_FAILED_TITLE")),
                               platform::localized(QStringLiteral("SEND_EXPORT_FAILED_MSG"))
                                   .arg(send->failedDocuments.join(QStringLiteral(", "))));
    if (send->files.isEmpty()) {
        // rmdir removes only an empty folder, so the contents have to go first.
        platform::clearFolder(send->folder);
        QDir().rmdir(send->folder);
        return;
    }
    if (send->type == kSendToMail)
        sendToMail(send);
    else
        attachDocumentsToApplication(send);
}

// Turns the mail setting into a desktop file, empty when none is found. shownName may be null;
// otherwise it gets a name fit for a message, even when no file was found.
QString RKShareCommands::mailClientDesktopFile(qint64 mailClient, QString *shownName)
{
    const QStringList &ids = RKPreferenceExportController::mailClientDesktopIds();
    // Index 0 and numbers outside the list mean the desktop's default. With four ids, 1 to 3 pick
    // from the list, while 0 and 4 go on to ask xdg-mime who handles mailto links.
    QString id = mailClient > 0 && mailClient < ids.size() ? ids.at(mailClient) : QString();
    if (id.isEmpty()) {
        id = platform::programOutput(
            QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")},
            10000);
    }
    const QString file = desktopFileOf(id);
    if (shownName) {
        QSettings entry(file, QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        *shownName = file.isEmpty()
                         ? (id.isEmpty() ? platform::localized(QStringLiteral("Mail_Default_Client"))
                                         : QString(id).remove(QStringLiteral(".desktop")))
                         : entry.value(QStringLiteral("Name"), id).toString();
    }
    return file;
}

// Checks that the client can be run before calling xdg-email, so a missing client is reported by
// name.
void RKShareCommands::sendToMail(const std::shared_ptr<Send> &send)
{
    const qint64 client =
        platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("MailClient"));
    QString name;
    const QString desktopFile = mailClientDesktopFile(client, &name);
    const QString program = desktopFile.isEmpty() ? QString() : programOfDesktopFile(desktopFile);
    // The program may be a bare name to be found on the search path or a path to an executable
    // file; either will do.
    if (program.isEmpty() ||
        (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())) {
        // The name is passed twice because the text has two places for it.
        platform::presentError(
            platform::localized(QStringLiteral("MAIL_NOT_INSTALLED_TITLE")),
            platform::localized(QStringLiteral("GENERIC_MAIL_CLIENT_NOT_INSTALLEDMESSAGE")).arg(name, name));
        platform::clearFolder(send->folder);
        QDir().rmdir(send->folder);
        return;
    }
    QStringList arguments;
    // Each file gets an option of its own: two files become --attach, first, --attach, second.
    for (const QString &file : send->files)
        arguments << QStringLiteral("--attach") << file;
    // The client the setting names, whatever the desktop's default is.
    QStringList environment;
    // With the setting at 0 no MAILER is passed, and the choice is left to xdg-email.
    if (client > 0)
        environment.append(QStringLiteral("MAILER=") + program);
    qCInfo(lcShare) << "mail with" << send->files.size() << "attachments to" << name;
    // The files stay for the mail client to read; they go with the private folder at the next start.
    platform::ChildProcess::run(
        QStringLiteral("xdg-email"), arguments,
        [name](platform::ChildProcess::Outcome outcome) {
            // The callback holds only a copy of the name, so it doesn't need this object to be
            // alive. Failed and NotStarted have separate messages; other outcomes pass silently.
            if (outcome == platform::ChildProcess::Outcome::Failed)
                platform::presentError(platform::localized(QStringLiteral("MAIL_FAILED_TITLE")),
                                       platform::localized(QStringLiteral("MAIL_FAILED_MSG")).arg(name));
            else if (outcome == platform::ChildProcess::Outcome::NotStarted)
                platform::presentError(platform::localized(QStringLiteral("MAIL_FAILED_TITLE")),
                                       platform::localized(QStringLiteral("XDG_EMAIL_MISSING_MSG")));
        },
        environment);
}

// Starts the chosen program with the files as arguments, laid out as its desktop entry's Exec line
// asks.
void RKShareCommands::attachDocumentsToApplication(const std::shared_ptr<Send> &send)
{
    const QString file = desktopFileOf(send->application);
    QSettings entry(file, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const QStringList command = platform::splitCommandLine(entry.value(QStringLiteral("Exec")).toString());
    // Tested before anything is launched; the folder is removed, since no program will read it.
    if (file.isEmpty() || command.isEmpty()) {
        platform::presentError(platform::localized(QStringLiteral("APPLICATION_NOT_FOUND_TITLE")),
                               platform::localized(QStringLiteral("APPLICATION_NOT_FOUND_MSG")));
        platform::clearFolder(send->folder);
        QDir().rmdir(send->folder);
        return;
    }
    // The Exec line's field codes take the files; never through a shell.
    QStringList arguments;
    bool placed = false;
    for (const QString &word : command.mid(1)) {
        // The first file code is replaced by all the files, as URLs for %u and %U and as plain
        // paths for %f and %F; later file codes are dropped so nothing is passed twice. With two
        // files, "editor --new %U" becomes editor --new and two file URLs.
        if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") ||
            word == QLatin1String("%U")) {
            if (!placed)
                for (const QString &path : send->files)
                    arguments << (word.at(1).toLower() == u'u' ? QUrl::fromLocalFile(path).toString() : path);
            placed = true;
        } else if (!word.startsWith(u'%')) {
            // Ordinary words keep their place, while words starting with another percent code are
            // left out, as nothing here fills them in.
            arguments << word;
        }
    }
    // An Exec line without a file code still gets the files, as paths at the end.
    if (!placed)
        arguments << send->files;
    // The folder stays after the launch, because the program may open the files at any later
    // moment.
    if (!platform::launchApplication(command.first(), arguments))
        platform::presentError(platform::localized(QStringLiteral("APPLICATION_NOT_FOUND_TITLE")),
                               platform::localized(QStringLiteral("APPLICATION_NOT_FOUND_MSG")));
}
