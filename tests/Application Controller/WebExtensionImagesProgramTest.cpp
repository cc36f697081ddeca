/*
 * Starts the real program on a library of five captures and talks to its loopback HTTP server as a
 * browser extension would, judging it from outside by status codes, standard error, document
 * packages and finally the library's database. Each test picks an unused port, puts it into the
 * program's WebExtensionServerPort setting before the start and works with that same port
 * afterwards. One test replaces the system bus to steer the session's state, and another lets a
 * different user occupy the port first.
 */
#include "Application Controller/RavikSourceListFixture.h"
#include "Platform/Foundation/Localization.h"
#include "support/FileTransferServers.h"
#include "support/LoopbackHttpClient.h"
#include "support/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <QDirIterator>

namespace {

using namespace ravikprogram;

// The browser extension's uploads sent to the running program's local server, on a port of the test's own.
class WebExtensionImagesProgramTest : public RavikSourceList {
protected:
    // Gives the HTTP status of one upload to mPort, which must be set by then. The default -1 is
    // handed on as it is; a user id such as 65534 sends the request as that user, which needs
    // root.
    int post(const QByteArray &body, int asUser = -1)
    {
        return testsupport::loopbackHttpStatus(mPort, {testsupport::httpPost(mPort, body)}, asUser);
    }
    // Everything under the runtime folder whose path holds the text.
    QStringList filesUnderRunWith(const QString &part) const
    {
        QStringList found;
        // Hidden takes in names that begin with a dot, System takes in sockets and pipes. The text
        // is matched against the full path, so a file in a folder of that name is found whatever
        // its own name, while an empty folder is not.
        QDirIterator it(path("run"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString file = it.next(); file.contains(part))
                found.append(file);
        return found;
    }

    // Whether the server answers: a request for a file, which it always refuses with 405.
    bool serverAnswers() const
    {
        // A status other than 405 counts as no answer, so the same check waits for the server's
        // start and for its stop.
        return testsupport::loopbackHttpStatus(
                   mPort, {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(mPort) +
                           "\r\nConnection: close\r\n\r\n"}) == 405;
    }

    int mPort = 0;
    // Reading standard error drains the process's buffer, so each read is appended here; otherwise
    // later checks would miss earlier lines.
    QByteArray mLog;
};

// logind as far as the program asks it: the session of any process, whose "Active" the test changes.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // The process id is ignored. The path returned must stay equal to the one
    // announceSessionActive() sends from, or the signal would concern a session the program was
    // never given.
    QDBusObjectPath GetSessionByPID(uint)
    {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/t1"));
    }
};

void announceSessionActive(bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1/session/t1"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments of PropertiesChanged in their fixed order: the interface, the changed
    // properties with their values, and the names of invalidated properties, here none.
    signal << QStringLiteral("org.freedesktop.login1.Session")
           << QVariantMap{{QStringLiteral("Active"), active}} << QStringList();
    // This looks up an existing connection by its name. If none has that name the connection is a
    // disconnected one, send() returns false and the expectation fails.
    EXPECT_TRUE(QDBusConnection(QStringLiteral("service-org.freedesktop.login1")).send(signal));
}

} // namespace

TEST_F(WebExtensionImagesProgramTest,
       TheServerStopsWhileAnotherSessionHasTheScreenAndComesBackAfterEachReturn)
{
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    // A private bus stands in for the system bus, with logind on it (this process's own session bus stays).
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    testsupport::PrivateSessionBus bus;
    const QString address = bus.address();
    // qgetenv() gives a null array for an unset variable, which is therefore unset again instead
    // of being set to an empty value.
    if (savedBus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    // Checked only after the variable is restored, because a failed ASSERT leaves the test at once
    // and would leave this process's environment changed.
    ASSERT_FALSE(address.isEmpty());
    // Declared before the service that takes it by reference, so it is destroyed after it; the
    // bus, declared earlier still, outlives both.
    FakeLogind logind;
    testsupport::BusService service(address, logind, QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1"));
    ASSERT_TRUE(service.registered());
    mEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    mPort = testsupport::unusedLoopbackPort();
    QProcess *ravik = startOnTheFiveCells({{QStringLiteral("WebExtensionServerPort"), mPort}}, &mLog);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return serverAnswers(); }, 60000)) << mLog.right(3000).data();
    // The second round shows that the program still follows the session after it has stopped and
    // restarted its server once.
    for (int round = 0; round < 2; ++round) {
        announceSessionActive(false);
        // The stop must be seen before the session is announced active again, or the next wait
        // could be met by the server that had not stopped yet.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !serverAnswers(); }, 30000)) << round;
        announceSessionActive(true);
        ASSERT_TRUE(testsupport::spinUntil([&] { return serverAnswers(); }, 30000)) << round;
    }
    // One server at a time, each listening: three starts, no failed one.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The count runs over the whole log, including what was read before: one line from the
            // launch and one from each of the two returns make 3. A further start would push the
            // count past 3 and fail the test.
            mLog += ravik->readAllStandardError();
            return mLog.count("taking the browser extension's pictures") == 3;
        },
        30000))
        << mLog.right(3000).data();
    EXPECT_FALSE(mLog.contains("Error starting HTTP Server")) << mLog.right(3000).data();
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(WebExtensionImagesProgramTest, APortAnotherUserHoldsIsToldOnceAndTheProgramGoesOnWithoutIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    mPort = testsupport::unusedLoopbackPort();
    testsupport::ListenerOfAnotherUser other(mPort, 65534);
    ASSERT_TRUE(other.listening());
    // The alert then stands over the window: the program is only started, not waited for on its cells.
    platform::UserDefaults defaults(kRavikId);
    defaults.setObject(mPort, QStringLiteral("WebExtensionServerPort"));
    // The program is another process, so the port has to be written out before it starts.
    ASSERT_TRUE(defaults.synchronize());
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    ASSERT_NE(ravik, nullptr);
    // The expected line is built from the localization key, so a change of the alert's wording
    // does not break the test.
    const QByteArray told =
        "Error shown: " + platform::localized(QStringLiteral("WEB_EXTENSION_PORT_TAKEN_TITLE")).toUtf8();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            mLog += ravik->readAllStandardError();
            return mLog.contains(told);
        },
        60000))
        << mLog.right(3000).data();
    EXPECT_EQ(mLog.count(told), 1);
    EXPECT_EQ(ravik->state(), QProcess::Running);
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(WebExtensionImagesProgramTest, AnUploadBecomesADocumentAndWhatCannotBeOneIsRefusedWithItsAnswer)
{
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    mPort = testsupport::unusedLoopbackPort();
    QProcess *ravik = startOnTheFiveCells({{QStringLiteral("WebExtensionServerPort"), mPort}}, &mLog);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            mLog += ravik->readAllStandardError();
            return mLog.contains("taking the browser extension's pictures on 127.0.0.1 port");
        },
        60000))
        << mLog.right(3000).data();

    // As the extension sends it: a new document of the page, with its title and address.
    const QByteArray page = testsupport::extensionBody({{"filename", "Example page.png"},
                                                        {"pageTitle", "An example page"},
                                                        {"imageUrl", "https://example.org/page"},
                                                        {"metaDesc", "What the page is about"}},
                                                       testsupport::pngOfColour(0x22aa88));
    EXPECT_EQ(post(page), 200);
    // Five captures and the new document make 6. The package is waited for, so the test does not
    // depend on it being there the moment the 200 arrives.
    ASSERT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 6; }, 60000));
    EXPECT_TRUE(QFileInfo::exists(
        path("home") + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik/Images/Example page.ravik")))
        << imagePackages().join(u' ').toStdString();

    // Refused, each with its answer, and nothing more in the library.
    EXPECT_EQ(post(page), 409); // the name is taken
    // A slash or a colon in the name is refused, although the picture itself is a good one.
    EXPECT_EQ(post(testsupport::extensionBody({{"filename", "a/b.png"}}, testsupport::pngOfColour(0x112233))),
              400);
    EXPECT_EQ(post(testsupport::extensionBody({{"filename", "c:d.png"}}, testsupport::pngOfColour(0x112233))),
              400);
    // The bytes begin with the PNG signature but no image follows, so a look at the signature
    // alone would accept them.
    EXPECT_EQ(post(testsupport::extensionBody({{"filename", "unreadable.png"}},
                                              QByteArray("\x89PNG\r\n\x1a\n not a picture after all"))),
              400);
    // The body is 49 MiB, 51,380,224 bytes of the letter x. It is no picture either, so 413
    // instead of 400 shows that the size is judged before the contents.
    EXPECT_EQ(post(testsupport::extensionBody({{"filename", "huge.png"}}, QByteArray(49 * 1024 * 1024, 'x'))),
              413);
    EXPECT_EQ(testsupport::loopbackHttpStatus(
                  mPort, {"GET /tempImage.txt HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(mPort) +
                          "\r\nConnection: close\r\n\r\n"}),
              405);
    if (::geteuid() == 0) {
        EXPECT_EQ(post(testsupport::extensionBody({{"filename", "other user.png"}},
                                                  testsupport::pngOfColour(0x445566)),
                       65534),
                  403);
    }
    // A web page's request, through the person's browser.
    EXPECT_EQ(
        testsupport::loopbackHttpStatus(
            mPort, {testsupport::httpPost(mPort,
                                          testsupport::extensionBody({{"filename", "web.png"}},
                                                                     testsupport::pngOfColour(0x778899)),
                                          "https://pictures.example")}),
        403);
    // The person was told of the name taken; the alerts after it, while it is up, are not piled on.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            // The log line of the unreadable picture belongs to an upload sent after the one with
            // the taken name. Once it is there, the count below covers a failure that was logged
            // while the first alert stood, and must still be 1.
            mLog += ravik->readAllStandardError();
            return mLog.contains("a picture from the browser could not be read");
        },
        30000));
    EXPECT_EQ(mLog.count("upload alert:"), 1) << mLog.right(3000).data();
    EXPECT_TRUE(mLog.contains("upload alert: A document named \"Example page\" is already in the library"))
        << mLog.right(3000).data();
    EXPECT_EQ(imagePackages().size(), 6);
    // Nothing of the uploads stays in the private folder, and nothing was written anywhere else.
    EXPECT_TRUE(filesUnderRunWith(QStringLiteral("RavikWebUploads")).isEmpty())
        << filesUnderRunWith(QStringLiteral("RavikWebUploads")).join(u' ').toStdString();
    EXPECT_TRUE(filesUnderRunWith(QStringLiteral("tempImage")).isEmpty());
    ASSERT_TRUE(terminateRavik(60000));

    QStringList rows;
    // Read only after the program has ended. Each row becomes one string with its columns joined
    // by a bar, so a second document of that name would lengthen the list and fail the comparison.
    ASSERT_TRUE(readLibrary([&](sqlite3 *database) {
        eachRow(database,
                "SELECT DocumentName, DocumentTitle, DocumentURL FROM Documents WHERE DocumentName = "
                "'Example page'",
                [&](sqlite3_stmt *row) {
                    rows.append(textAt(row, 0) + u'|' + textAt(row, 1) + u'|' + textAt(row, 2));
                });
    }));
    EXPECT_EQ(rows, QStringList{QStringLiteral("Example page|An example page|https://example.org/page")});
}

#include "WebExtensionImagesProgramTest.moc"
