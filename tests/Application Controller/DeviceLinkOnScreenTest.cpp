// The link to a phone as a person uses it: File › Receive from Phone clicked in the real menu on an X
// server of the test's own, a phone written from the wire format knocking over loopback, and the question
// it raises answered with the pointer (Accept) and with Return (which rejects). Before an answer nothing
// the phone sends is on disk; after Accept its picture is a library document; after a refusal nothing is
// kept and the phone is not remembered.
#include "Application Controller/ChildProcessLibrary.h"
#include "Application Controller/RKApplicationCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceStore.h"
#include "DeviceLink/RKAppPairHandler.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppServices.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/PolishedWindow.h"
#include "UI/RKErrorHandler.h"
#include "support/FakeServicePublisher.h"
#include "support/KeyboardPresser.h"
#include "support/Library/OrganizerFixture.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::childFailure;

using PhoneLibrary = ChildProcessLibrary;

// Builds one wire message: the header made from the type and the payload's length, then the
// payload itself. The length is taken from the payload, so a message that promises more than it
// sends can't be made here and has to call frameHeader itself, as the broken movie does further
// down.
QByteArray frame(quint32 type, const QByteArray &payload)
{
    return BFDeviceLink::frameHeader(type, quint32(payload.size())) + payload;
}

// The picture is encoded as PNG in memory, wrapped in a keyed archive and framed as an image
// packet. Callers vary the size, so a document's size tells which message it came from: 30 × 20
// before the answer, 48 × 32 after it.
QByteArray pictureMessage(QColor colour, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return frame(BFPacketTypeImage, platform::KeyedArchive::archivedData(png));
}

// Everything on disk where the program could write: the test's home folder (the documents folder among
// it) and the library.
QMap<QString, QByteArray> everything(const PhoneLibrary &library)
{
    // Maps each path to a digest of the file, so comparing two such maps shows files that were
    // added, removed or changed in content.
    QMap<QString, QByteArray> all = testsupport::fileDigests(qEnvironmentVariable("HOME"));
    const QMap<QString, QByteArray> inLibrary = testsupport::fileDigests(library.folder());
    // The prefix keeps a library file from replacing an entry of the home folder that has the same
    // relative path.
    for (auto it = inLibrary.cbegin(); it != inLibrary.cend(); ++it)
        all.insert(QStringLiteral("library/") + it.key(), it.value());
    return all;
}

// The body of a child process: it returns 0 when the whole story holds and childFailure's result
// at the first step that doesn't. The steps build on each other: Phone7 has to be accepted before
// its picture and movie can arrive, and Phone8's refusal is judged against what Phone7 left
// behind.
int pairThroughTheMenu()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QTemporaryDir home;
    // HOME is redirected before the library and the window exist, so that what they write lands
    // where everything() looks. The folder is declared first and is therefore deleted last, after
    // the objects that use it.
    qputenv("HOME", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    FakeServicePublisher::install();
    // A device remembered from before would spoil the later check that the list is exactly Phone7.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kConnectedDevices);
    PhoneLibrary library;
    if (!library.open())
        return childFailure("no library");

    // What the person is told, taken instead of an alert that would wait for a click.
    QString told;
    // Messages are appended rather than replaced, so the later search for the broken movie's
    // message succeeds whatever else was told before or after it. The presenter refers to a local
    // variable and has to be taken out again before this function ends normally.
    RKErrorHandler::sharedErrorHandler()->setPresenter([&](const RKErrorHandler::Alert &alert) {
        told += alert.message + u'\n';
        return 0;
    });
    PolishedWindow window;
    RKMainMenu menu;
    RKApplicationCommands commands(&window);
    commands.installIn(menu);
    window.setMenuBar(menu.menuBar());
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }))
        return childFailure("the main window never became active");
    const auto click = [&](QPoint at) {
        testsupport::movePointerUntilArrived(display, at);
        testsupport::pressPointerUntilArrived(display, true);
        testsupport::pressPointerUntilArrived(display, false);
    };
    QMenu *file = menu.menu(RKMainMenu::Menu::File);
    QAction *item = menu.item(QStringLiteral("publishCompanionService:"));
    // The same item turns the link on and off, so it has to start unchecked for the first choice
    // to mean on.
    if (!item || item->isChecked())
        return childFailure("File has no unchecked Receive from Phone item");
    // Chooses the item with the pointer, as often as called: a click on File in the menu bar, then
    // one on the item. It gives false when the menu doesn't open or doesn't close again.
    const auto chooseItem = [&] {
        QMenuBar *bar = menu.menuBar();
        click(bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center()));
        if (!testsupport::spinUntil([&] { return file->isVisible(); }, 10000))
            return false;
        // The item's rectangle is in the popup's own coordinates, so it is mapped to the screen
        // after the popup has become visible and has its place.
        click(file->mapToGlobal(file->actionGeometry(item).center()));
        return testsupport::spinUntil([&] { return !file->isVisible(); }, 10000);
    };
    if (!chooseItem())
        return childFailure("the File menu did not open or close");
    std::shared_ptr<RKAppPairHandler> handler;
    // The service is looked up anew at each poll, because it may not be registered yet when the
    // menu closes. A missing service or one of another type gives a null pointer, which the checks
    // after it stop at. The pointer found stays in handler for the rest of the test.
    if (!testsupport::spinUntil([&] {
            handler = std::dynamic_pointer_cast<RKAppPairHandler>(
                RKAppServices::appServices()->serviceObjectForKey(kCompanionService));
            return handler && handler->deviceAdvertizer() && handler->deviceAdvertizer()->isPublished();
        }))
        return childFailure("the item did not start the link");
    if (!item->isChecked())
        return childFailure("the item is not checked while the link is on");
    // Kept in a variable because the last check connects to this port again after the link has
    // been turned off.
    const quint16 port = handler->deviceAdvertizer()->port();
    if (FakeServicePublisher::last().type != kServiceName || FakeServicePublisher::last().port != port)
        return childFailure("the link was advertised as %s on %d",
                            qPrintable(FakeServicePublisher::last().type),
                            int(FakeServicePublisher::last().port));

    // The starting point is taken once the link is on, so that whatever starting it wrote isn't
    // blamed on the phone.
    const size_t documentsBefore = library.organizer()->documentCount();
    const QMap<QString, QByteArray> before = everything(library);
    // Connects and sends the opening line together with a picture and a file whose name climbs out
    // of its folder. It gives true once the question is visible and the session counts exactly one
    // message dropped before the answer, so a look at the disk afterwards comes when early data
    // has already reached the session.
    const auto knock = [&](QTcpSocket &phone, const QByteArray &opening) {
        phone.connectToHost(QHostAddress::LocalHost, port);
        if (!testsupport::spinUntil([&] { return phone.state() == QAbstractSocket::ConnectedState; }))
            return false;
        // The opening line and, too early, a picture and a file.
        phone.write(opening + pictureMessage(Qt::red, QSize(30, 20)) +
                    frame(BFPacketTypeFileName, "../../x.mov") +
                    frame(BFPacketTypeFileData, QByteArray(5000, 'm')));
        return testsupport::spinUntil([&] {
            return handler->invitationAlert() && handler->invitationAlert()->isVisible() &&
                   handler->deviceSession()->messagesDroppedBeforeAnswer() == 1;
        });
    };
    // Reads one answer of 16 bytes: \"Accepted\" and \"Rejected\" are 8 letters each, which leaves
    // 8 for the header. The read is limited to what is still lacking, so later bytes stay in the
    // socket. If too little arrives in time the short answer is returned and fails the caller's
    // comparison.
    const auto answerOf = [&](QTcpSocket &phone) {
        QByteArray answer;
        testsupport::spinUntil([&] {
            answer.append(phone.read(16 - answer.size()));
            return answer.size() == 16;
        });
        return answer;
    };

    // A phone that is accepted.
    QTcpSocket phone;
    if (!knock(phone, "1.0-Phone7\n"))
        return childFailure("no question was shown for Phone7");
    auto *question = qobject_cast<QMessageBox *>(handler->invitationAlert());
    if (question->text() != QStringLiteral("A phone wants to send to this computer") ||
        question->informativeText() != QStringLiteral("Phone7"))
        return childFailure("the question reads \"%s\" / \"%s\"", qPrintable(question->text()),
                            qPrintable(question->informativeText()));
    // Digests as well as the document count are compared, so an existing file that was altered
    // would show too.
    if (everything(library) != before || library.organizer()->documentCount() != documentsBefore)
        return childFailure("something was written before the answer");
    QPushButton *accept = nullptr;
    // The button is found by the words the person reads, so a changed label fails the test.
    for (QAbstractButton *button : question->buttons())
        if (button->text() == QStringLiteral("Accept"))
            accept = qobject_cast<QPushButton *>(button);
    if (!accept || question->defaultButton()->text() != QStringLiteral("Reject"))
        return childFailure("the question has no Accept button or does not default to Reject");
    // The window manager places the question after it is shown: Accept is clicked where it comes to rest.
    const std::optional<QPoint> acceptAt =
        testsupport::settledPointOf(accept, [](const QWidget &button) { return button.rect().center(); });
    if (!acceptAt)
        return childFailure("the Accept button never came to rest");
    click(*acceptAt);
    if (answerOf(phone) != frame(BFPacketTypeAcceptInfo, "Accepted"))
        return childFailure("Phone7 was not told it was accepted");
    if (!handler->deviceStore()->devices().contains(QStringLiteral("Phone7")))
        return childFailure("the accepted phone is not remembered");
    // Another colour and size than the picture sent too early: a document of 48 × 32 proves that
    // this one was taken and not the 30 × 20 one held back from before the answer.
    phone.write(pictureMessage(Qt::blue, QSize(48, 32)));
    std::shared_ptr<RKImageDocument> made;
    // Both conditions are needed: the library has to count one more document, and the engine has
    // to have an active picture document whose size can be checked.
    if (!testsupport::spinUntil([&] {
            made = RKEngine::sharedEngine()->activeImageDocument();
            return library.organizer()->documentCount() == documentsBefore + 1 && made;
        }))
        return childFailure("the picture sent after Accept became no library document");
    if (made->documentSize() != QSizeF(48, 32))
        return childFailure("the new document is %g × %g", made->documentSize().width(),
                            made->documentSize().height());
    // The name sent before the answer was ../../x.mov; neither the home folder nor its Documents
    // folder may hold anything from it.
    if (QFile::exists(home.filePath(QStringLiteral("x.mov"))) ||
        !QDir(home.filePath(QStringLiteral("Documents"))).isEmpty())
        return childFailure("the phone's file name chose a place");
    // A movie: its own package in the library with the file in the package's Original folder, named after
    // the package whatever the phone called it; the library views are told once.
    QFile tiny(testsupport::fixturePath(QStringLiteral("media/tiny.mov")));
    if (!tiny.open(QIODevice::ReadOnly))
        return childFailure("no movie fixture");
    const QByteArray movieBytes = tiny.readAll();
    int refreshes = 0;
    const auto refreshToken = platform::NotificationCenter::defaultCenter().addObserver(
        kRefreshBrowser, nullptr, [&](const platform::Notification &) { ++refreshes; });
    // The name again has a step to the parent folder, and its base name must not survive: the
    // checks below expect the package's name with the suffix mov.
    phone.write(frame(BFPacketTypeFileName, "../holiday.mov") + frame(BFPacketTypeFileData, movieBytes));
    std::shared_ptr<RKMovieDocument> movie;
    if (!testsupport::spinUntil([&] {
            movie = std::dynamic_pointer_cast<RKMovieDocument>(RKEngine::sharedEngine()->getActiveDocument());
            return library.organizer()->documentCount() == documentsBefore + 2 && movie;
        }))
        return childFailure("the movie sent after Accept became no library document");
    // Stops the count once the movie is in the library, so that refreshes caused by the later
    // steps don't add to it. The observer also refers to the local counter and must not outlive
    // it.
    platform::NotificationCenter::defaultCenter().removeObserver(refreshToken);
    const QFileInfo movieFile(movie->moviePath());
    const QString package = movie->documentPath();
    QFile received(movieFile.filePath());
    // The file is opened as part of the condition, after the checks of its place and name, and its
    // content is then compared byte for byte with the fixture.
    if (refreshes != 1 || movieFile.absolutePath() != package + QStringLiteral("/Original") ||
        movieFile.completeBaseName() != QFileInfo(package).completeBaseName() ||
        movieFile.suffix() != u"mov" || !received.open(QIODevice::ReadOnly) ||
        received.readAll() != movieBytes)
        return childFailure("the movie lies at %s (package %s), told %d times",
                            qPrintable(movieFile.filePath()), qPrintable(package), refreshes);

    // A movie cut short by the phone leaving: no package of it is left, and the person hears of it.
    const QDir videos(library.libraryPath() + u'/' + kLibraryVideosFolder);
    // Taken after the whole movie has arrived, so its package belongs to the expected list.
    const QStringList packagesBefore = videos.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The header promises 100000 bytes and 3000 follow, so the message is still 97000 short when
    // the phone leaves.
    phone.write(frame(BFPacketTypeFileName, "clip.mov") +
                BFDeviceLink::frameHeader(BFPacketTypeFileData, 100000) + QByteArray(3000, 'm'));
    phone.flush();
    // The socket's own buffer is emptied first, so that the phone leaves in the middle of the file
    // data and not before any of it went out.
    testsupport::spinUntil([&] { return phone.bytesToWrite() == 0; });
    phone.disconnectFromHost();
    if (!testsupport::spinUntil([&] { return !handler->deviceSession()->connectedDevice(); }))
        return childFailure("Phone7's leaving did not end the session");
    // The folder is compared after the person has been told, not straight after the session ended,
    // so the check doesn't run ahead of the handling of the broken file.
    if (!testsupport::spinUntil([&] { return told.contains(QStringLiteral("did not arrive whole")); }))
        return childFailure("the broken movie was not told (told \"%s\")", qPrintable(told));
    if (videos.entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != packagesBefore)
        return childFailure("the broken movie left a package behind");

    // A phone that is refused with Return, the question's default.
    const size_t documentsAfterAccept = library.organizer()->documentCount();
    // The accepted documents' packages may still be being saved: what else is on disk must not change.
    const QString madePackage = QFileInfo(made->documentPath()).fileName();
    const QString moviePackage = QFileInfo(package).fileName();
    // Lists the files by name, leaving out the two accepted packages, the database and the media
    // cache, which may change by themselves. Contents aren't compared here, so a rewritten file
    // goes unnoticed while a new or missing one shows. The names come from a sorted map, so two
    // lists can be compared directly.
    const auto filesBesideTheDocument = [&] {
        QStringList names;
        for (const QString &name : everything(library).keys())
            // The media framework keeps its own cache in the home folder once a movie is shown.
            if (!name.contains(madePackage) && !name.contains(moviePackage) &&
                !name.contains(QStringLiteral("/Database/")) && !name.contains(QStringLiteral("/.cache/")))
                names.append(name);
        return names;
    };
    const QStringList afterAccept = filesBesideTheDocument();
    QTcpSocket stranger;
    if (!knock(stranger, "1.0-Phone8\n"))
        return childFailure("no question was shown for Phone8");
    // Return goes to the question once it has the keyboard.
    auto *second = qobject_cast<QMessageBox *>(handler->invitationAlert());
    // The window manager is first given time to activate the question by itself; after that the
    // test asks for it once and waits again. A Return sent earlier could go to another window and
    // leave the question unanswered.
    if (!testsupport::spinUntil([&] { return second->isActiveWindow(); }, 10000)) {
        second->activateWindow();
        if (!testsupport::spinUntil([&] { return second->isActiveWindow(); }, 10000))
            return childFailure("the question for Phone8 never had the keyboard");
    }
    constexpr uint32_t kReturnKey = 0xff0d;
    testsupport::pressKeys(display, {kReturnKey});
    // The phone has to be told of the refusal before its connection closes, so the answer is read
    // first and the closing awaited next.
    if (answerOf(stranger) != frame(BFPacketTypeAcceptInfo, "Rejected"))
        return childFailure("Phone8 was not told it was refused");
    if (!testsupport::spinUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }))
        return childFailure("Phone8's connection stays open after the refusal");
    // Asked of the running handler's store and of a newly made one, which shares no object state
    // with it.
    if (handler->deviceStore()->devices() != QStringList{QStringLiteral("Phone7")} ||
        BFDeviceStore().devices() != QStringList{QStringLiteral("Phone7")})
        return childFailure("the refused phone is remembered");
    if (library.organizer()->documentCount() != documentsAfterAccept)
        return childFailure("the refused phone's picture was kept");
    // The differences are gathered in both directions, so that a failure names the files that
    // appeared and those that vanished.
    if (const QStringList now = filesBesideTheDocument(); now != afterAccept) {
        QStringList added, gone;
        for (const QString &name : now)
            if (!afterAccept.contains(name))
                added.append(name);
        for (const QString &name : afterAccept)
            if (!now.contains(name))
                gone.append(name);
        return childFailure("the refused phone left something on disk: added %s, gone %s",
                            qPrintable(added.join(u' ')), qPrintable(gone.join(u' ')));
    }

    // The item again turns the link off.
    if (!chooseItem())
        return childFailure("the File menu did not open a second time");
    // The shared pointer held here keeps the handler alive, so it can still be asked after the
    // link has been turned off.
    if (!testsupport::spinUntil([&] { return !handler->isPublishing() && !item->isChecked(); }))
        return childFailure("the second choice did not end the link");
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    // connectToHost takes the socket out of the unconnected state at once, so finding it there
    // again means the attempt failed. Were something still listening, the socket would become
    // connected and the wait would run out.
    if (!testsupport::spinUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }))
        return childFailure("the link still listens after it was turned off");
    // The engine, the services and the error handler are shared and outlive this function's
    // locals. The document is let go before the library is destroyed, and the presenter is
    // replaced because it refers to the local text.
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    RKAppServices::appServices()->unregisterService(kCompanionService);
    RKErrorHandler::sharedErrorHandler()->setPresenter({});
    std::printf("paired through the menu\n");
    return 0;
}

// Advertising that fails turns the link off again and says so.
int failingAdvertisement()
{
    // The failure is set on the fake before the item is performed, because performing it is what
    // starts the advertising.
    FakeServicePublisher::install();
    FakeServicePublisher::failure() = platform::ServicePublisher::Failure::Unknown;
    QString shown;
    RKErrorHandler::sharedErrorHandler()->setPresenter([&](const RKErrorHandler::Alert &alert) {
        shown = alert.message;
        return 0;
    });
    PolishedWindow window;
    RKMainMenu menu;
    RKApplicationCommands commands(&window);
    commands.installIn(menu);
    window.show();
    QAction *item = menu.item(QStringLiteral("publishCompanionService:"));
    // Performed directly through the menu object: this case is about what follows a failure, so it
    // needs neither the pointer nor an active window.
    menu.perform(item);
    if (!testsupport::spinUntil([&] { return !shown.isEmpty(); }))
        return childFailure("the failure was not told");
    // The item has to be unchecked again as well, otherwise the menu would show a link that isn't
    // there.
    if (shown != QStringLiteral("An unknown error occurred") || item->isChecked())
        return childFailure("told \"%s\", item %s", qPrintable(shown),
                            item->isChecked() ? "checked" : "unchecked");
    RKAppServices::appServices()->unregisterService(kCompanionService);
    return 0;
}

// Initialising this constant registers both bodies before the tests run. The names have to match
// those the tests below pass, and the second registration is made only if the first gives true.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("device-link-pairing"), pairThroughTheMenu) &&
    testsupport::registerChildProcess(QStringLiteral("device-link-failing"), failingAdvertisement);

} // namespace

// The work is done in a child process, which keeps its changed HOME, settings and shared objects
// away from the other tests.
TEST(DeviceLinkOnScreen, PhoneIsAskedAboutAcceptedIntoTheLibraryAndRefusedWithReturn)
{
    testsupport::runChildProcessOnScreen(QStringLiteral("device-link-pairing"), 240000);
}

TEST(DeviceLinkOnScreen, FailedAdvertisingTurnsTheLinkOffAndSaysWhy)
{
    testsupport::runChildProcessOnScreen(QStringLiteral("device-link-failing"), 120000);
}
