#pragma once

// Preferences › Sharing driven as a person does, with a keyring of the test's own for the secrets, and the
// program's log read as it runs.
#include "Application Controller/RavikSourceListFixture.h"
#include "Platform/Security/Keychain.h"
#include "Preferences/RKPreferenceLayout.h"
#include "support/KeyringDaemon.h"
#include "support/Media/TestMovies.h"
#include "support/SessionBus.h"
#include "support/WindowReady.h"

#include <QDirIterator>
#include <QPoint>
#include <QProcess>
#include <QRect>

#include <optional>

namespace ravikprogram {

namespace sharingkeys {
constexpr uint32_t kAltKey = 0xffe9, kControlKey = 0xffe3, kDownKey = 0xff54, kUpKey = 0xff52,
                   kRightKey = 0xff53, kReturnKey = 0xff0d, kEscapeKey = 0xff1b, kF4Key = 0xffc1,
                   kTabKey = 0xff09, kSpaceKey = 0x20, kShiftKey = 0xffe1;
} // namespace sharingkeys

class RavikSharingProgram : public RavikSourceList {
protected:
    void SetUp() override
    {
        RavikSourceList::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        mSavedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QString bus = mBus.address();
        ASSERT_FALSE(bus.isEmpty());
        mKeyring = std::make_unique<testsupport::KeyringDaemon>(bus, path("home"));
        ASSERT_TRUE(mKeyring->start());
        mEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    }
    void TearDown() override
    {
        platform::keychain::disconnect();
        mKeyring.reset();
        mBus.stop();
        if (!mSavedBus.isNull())
            qputenv("DBUS_SESSION_BUS_ADDRESS", mSavedBus);
        RavikSourceList::TearDown();
    }

    // The red of the test movie's frames, as the library's cell shows them.
    static bool isMovieRed(QRgb pixel)
    {
        return qRed(pixel) > 170 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
    }

    // The program itself makes the library: one movie handed to it at its start, then a quit; and
    // beside it, a picture of each colour given, named by it ("0000ff").
    void makeLibraryOfAMovie(const QList<QRgb> &pictures = {})
    {
        testmovies::MovieRecipe recipe;
        recipe.container = QStringLiteral("mov");
        recipe.size = QSize(320, 240);
        recipe.seconds = 2.0;
        const QString movie = path("home") + QStringLiteral("/Screen tour.mov");
        ASSERT_TRUE(testmovies::makeMovie(movie, recipe));
        QStringList files{movie};
        for (const QRgb colour : pictures) {
            files.append(makePicture(colour));
            ASSERT_FALSE(files.last().isEmpty());
        }
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), files, mEnvironment);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return !moviesInLibrary().isEmpty() && imagePackages().size() == pictures.size(); },
            60000));
        ASSERT_TRUE(terminateRavik(60000));
    }
    QStringList moviesInLibrary() const
    {
        QStringList movies;
        QDirIterator it(mLibrary + QStringLiteral("/Videos"), {QStringLiteral("*.mov")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            movies.append(it.next());
        return movies;
    }

    // What xwininfo says of the window of that title; empty when there is none.
    QString windowInfo(const QString &title) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        if (!info.waitForFinished(10000) || info.exitCode() != 0)
            return {};
        return QString::fromUtf8(info.readAllStandardOutput());
    }

    std::optional<QPoint> windowNamed(const QString &title) const
    {
        const QString text = windowInfo(title);
        if (text.isEmpty())
            return std::nullopt;
        int x = -1, y = -1;
        for (const QString &line : text.split(u'\n')) {
            if (line.contains(QStringLiteral("Absolute upper-left X:")))
                x = line.section(u':', 1).trimmed().toInt();
            else if (line.contains(QStringLiteral("Absolute upper-left Y:")))
                y = line.section(u':', 1).trimmed().toInt();
            else if (line.contains(QStringLiteral("Map State:")) &&
                     !line.contains(QStringLiteral("IsViewable")))
                return std::nullopt;
        }
        return x < 0 || y < 0 ? std::nullopt : std::optional<QPoint>(QPoint(x, y));
    }

    void press(std::initializer_list<uint32_t> keys)
    {
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), keys));
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            press({uint32_t(c.unicode())});
    }

    QByteArray logOf(QProcess *ravik)
    {
        mLog += ravik->readAllStandardError();
        return mLog.right(3000);
    }

    // Where the log read so far ends: what the program prints from now on comes after it.
    qsizetype markNow(QProcess *ravik)
    {
        mLog += ravik->readAllStandardError();
        return mLog.size();
    }

    // Waits for a line in the program's log after the mark; true when it came.
    bool logSays(QProcess *ravik, qsizetype since, const QByteArray &line, int timeoutMs = 60000)
    {
        return testsupport::spinUntil(
            [&] {
                mLog += ravik->readAllStandardError();
                return mLog.indexOf(line, since) >= 0;
            },
            timeoutMs);
    }

    // Preferences › Sharing from the main menu's key; the window's client origin.
    QPoint openSharing()
    {
        std::optional<QPoint> window;
        EXPECT_TRUE(pressKeysIntoMainWindow({sharingkeys::kControlKey, ','}));
        // The window comes on the pane it showed last, and takes clicks once it takes input.
        const testsupport::ShownWindow preferences = testsupport::waitForReadyWindowOf(
            mServer->displayName(), QStringLiteral("Ravik"), [](const QString &title) {
                return title == QLatin1String("General") || title == QLatin1String("Sharing");
            });
        EXPECT_NE(preferences.id, 0u);
        window = windowNamed(preferences.title);
        const QPoint origin = window.value_or(QPoint());
        click(origin + RKPreferenceLayout::toolButtonCentre(4));
        EXPECT_TRUE(testsupport::spinUntil([&] { return windowNamed(QStringLiteral("Sharing")).has_value(); },
                                           20000));
        return origin;
    }

    // Preferences › Sharing opened and the account of that place in the list shown (the list takes the
    // keyboard with a click on its first row, then goes down one account at a time); the window's origin, or
    // nothing when the account was not shown.
    std::optional<QPoint> showAccountInSharing(QProcess *ravik, int account)
    {
        qsizetype mark = markNow(ravik);
        const QPoint window = openSharing();
        if (!testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000))
            return std::nullopt;
        click(window + QPoint(0, RKPreferenceLayout::kToolBarHeight) +
              RKPreferenceLayout::kAccountList.topLeft() + QPoint(60, 10));
        // Once the window manager has passed the click on, the keys below come after it. The first account
        // is shown: the window came on it (the click then shows nothing new), or it is once the click is
        // taken.
        if (!testsupport::waitUntilPointerIsFree(mServer->displayName()) ||
            !logSays(ravik, mark, "showing account \"1\""))
            return std::nullopt;
        for (int next = 2; next <= account; ++next) {
            mark = markNow(ravik);
            press({sharingkeys::kDownKey});
            if (!logSays(ravik, mark, QStringLiteral("showing account \"%1\"").arg(next).toUtf8()))
                return std::nullopt;
        }
        return window;
    }

    // Closed as a person closes a window, once the window has the keyboard again (a click on the pane's empty
    // ground gives it); true once it is gone. The accounts are saved.
    bool closeSharing(QPoint window)
    {
        click(window + QPoint(150, RKPreferenceLayout::kToolBarHeight +
                                       RKPreferenceLayout::kAddAccountButton.center().y()));
        if (!testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000))
            return false;
        press({sharingkeys::kAltKey, sharingkeys::kF4Key});
        return testsupport::spinUntil([&] { return !windowNamed(QStringLiteral("Sharing")).has_value(); },
                                      30000);
    }

    // A control of the settings view, in screen coordinates.
    static QPoint inView(QPoint window, QPoint point)
    {
        return window + QPoint(0, RKPreferenceLayout::kToolBarHeight) +
               RKPreferenceLayout::kSharingContainer.topLeft() + point;
    }
    // Whether the window with the title has the keyboard (the window manager gives it on a click, in its
    // own time): what is typed goes to it.
    bool hasFocus(const QString &title) const
    {
        const uint32_t window = windowId(title);
        xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(
            mServer->connection(), xcb_get_input_focus(mServer->connection()), nullptr);
        const bool focused = window && focus && focus->focus == window;
        free(focus);
        return focused;
    }

    // The X window of the window with the title; 0 when none is shown.
    uint32_t windowId(const QString &title) const
    {
        const QString text = windowInfo(title);
        const qsizetype at = text.isEmpty() ? -1 : text.indexOf(QStringLiteral("Window id: "));
        return at < 0 ? 0 : text.mid(at + 11).section(u' ', 0, 0).toUInt(nullptr, 16);
    }

    // Clicks into a field, empties it and types, once the window says the field has the keyboard: keys
    // typed before would go to the field that had it (the window manager may still hold the click).
    void fill(QPoint window, QRect field, const QString &text)
    {
        const QPoint at = inView(window, field.center());
        click(at);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                const uint32_t sharing = windowId(QStringLiteral("Sharing"));
                return sharing && testsupport::focusIsAt(mServer->displayName(), sharing, at);
            },
            30000));
        press({sharingkeys::kControlKey, 'a'});
        press({0xffff}); // Delete
        type(text);
    }

    // The names of the documents the share history holds as shared with that code.
    QStringList sharedNames(int publishType)
    {
        QStringList shared;
        EXPECT_TRUE(readLibrary([&](sqlite3 *database) {
            eachRow(database,
                    QStringLiteral("SELECT d.DocumentName FROM Export e JOIN Documents d ON d.DocumentKey = "
                                   "e.DocumentKey WHERE e.PublishType = %1 ORDER BY d.DocumentName")
                        .arg(publishType)
                        .toUtf8()
                        .constData(),
                    [&](sqlite3_stmt *row) { shared.append(textAt(row, 0)); });
        }));
        return shared;
    }

    // The addresses of the uploads the share history keeps for the site.
    QStringList uploadAddresses(const char *site)
    {
        QStringList addresses;
        EXPECT_TRUE(readLibrary([&](sqlite3 *database) {
            eachRow(database,
                    QStringLiteral("SELECT UploadURL FROM UploadURL WHERE SiteId = '%1'")
                        .arg(QLatin1String(site))
                        .toUtf8()
                        .constData(),
                    [&](sqlite3_stmt *row) { addresses.append(textAt(row, 0)); });
        }));
        return addresses;
    }

    // Every file the run left in the test's folders (the home with the library, the keyring and the
    // caches, the settings, the session's run folder) that holds the text.
    QStringList filesHolding(const QByteArray &text) const
    {
        QStringList found;
        for (const char *folder : {"home", "settings", "run"}) {
            QDirIterator it(path(folder), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                    found.append(file.fileName());
            }
        }
        return found;
    }

    QByteArray mSavedBus;
    testsupport::PrivateSessionBus mBus;
    std::unique_ptr<testsupport::KeyringDaemon> mKeyring;
    QByteArray mLog;
};

} // namespace ravikprogram
