#include "Application Controller/RavikSourceListFixture.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <functional>

#include <unistd.h>

namespace {

using namespace ravikprogram;

constexpr uint32_t kAltKey = 0xffe9, kDownKey = 0xff54, kRightKey = 0xff53, kReturnKey = 0xff0d;

class ShareProgramTest : public RavikSourceList {
protected:
    // The programs in an install of the test's own (hard links of the built ones), with the test's sharing
    // plug-in and whatever else is asked for in its plug-in folder: the program loads plug-ins from there
    // only. Answers the program to start.
    QString privateInstall(const QStringList &extraPlugins = {})
    {
        const QString prefix = path("install");
        QDir().mkpath(prefix + QStringLiteral("/bin"));
        const QString plugins = prefix + QStringLiteral("/lib/ravik/plugins");
        QDir().mkpath(plugins);
        for (const QString &file :
             {QStringLiteral(RAVIK_APPLICATION_PROGRAM), QStringLiteral(RAVIK_HELPER_PROGRAM)}) {
            const QString target = prefix + QStringLiteral("/bin/") + QFileInfo(file).fileName();
            if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0) {
                EXPECT_TRUE(QFile::copy(file, target));
            }
        }
        const QString trimmer =
            QFileInfo(QStringLiteral(RAVIK_APPLICATION_PROGRAM)).path() + QStringLiteral("/ClipTrimmer");
        ::link(QFile::encodeName(trimmer).constData(),
               QFile::encodeName(prefix + QStringLiteral("/bin/ClipTrimmer")).constData());
        EXPECT_TRUE(QFile::copy(QStringLiteral(RAVIK_TEST_SHARING_PLUGIN),
                                plugins + QStringLiteral("/libRavikTestSharing.so")));
        for (const QString &name : extraPlugins) {
            QFile broken(plugins + u'/' + name);
            EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not a shared object");
        }
        return prefix + QStringLiteral("/bin/Ravik");
    }

    QStringList linesOf(const QString &file) const
    {
        QFile text(file);
        return text.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(text.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    // The cells of the colours selected once the window takes input, then a menu opened by open() once;
    // true once the program says it filled that menu (its log line begins with the marker) for that
    // selection.
    bool selectAndOpen(QProcess *ravik, QByteArray *log, const QList<QRgb> &colours, const QByteArray &marker,
                       const std::function<bool()> &open)
    {
        const QByteArray expected = marker + ' ' + QByteArray::number(colours.size()) + ' ';
        if (!waitForMainWindowReady() || !selectCells(colours))
            return false;
        const qsizetype before = log->size();
        return open() && testsupport::spinUntil(
                             [&] {
                                 *log += ravik->readAllStandardError();
                                 return log->indexOf(expected, before) >= 0;
                             },
                             60000);
    }

    // The Share menu of the menu bar, opened from the keyboard.
    bool selectAndOpenShare(QProcess *ravik, QByteArray *log, const QList<QRgb> &colours)
    {
        return selectAndOpen(ravik, log, colours, "share menu for", [this] {
            return pressKeysIntoMainWindow({kAltKey, 's'});
        });
    }

    // The toolbar's publish item clicked once it is enabled for the selection.
    bool selectAndOpenToolbarPublish(QProcess *ravik, QByteArray *log, const QList<QRgb> &colours)
    {
        return selectAndOpen(ravik, log, colours, "quick-publish menu for", [this] {
            QRect arrow;
            if (!testsupport::spinUntil([&] { return (arrow = publishArrow()).width() >= 3; }, 10000))
                return false;
            click(arrow.center());
            return true;
        });
    }

    uint32_t windowIdOf(const QString &title) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        if (!info.waitForFinished(10000))
            return 0;
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        const qsizetype at = text.indexOf(QStringLiteral("Window id: "));
        return at < 0 ? 0 : text.mid(at + 11).section(u' ', 0, 0).toUInt(nullptr, 16);
    }

    // Whether a window of that title is mapped (the tree lists windows that were hidden too).
    bool isViewable(const QString &title) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        return info.waitForFinished(10000) && info.readAllStandardOutput().contains("IsViewable");
    }

    void press(uint32_t key) { ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {key})); }

    // The sheet of a publish that partly failed, once the program has named its problems.
    bool errorSheetIsShown(QProcess *ravik, QByteArray *log)
    {
        const QString sheetTitle = platform::localized(QStringLiteral("Publish error window title"));
        return testsupport::spinUntil(
            [&] {
                *log += ravik->readAllStandardError();
                return log->contains("publish problem:") && windowNamedIsShown(sheetTitle);
            },
            60000);
    }

    // The program of a private install over the five captures, with an account of the test's service
    // ("Test Destination", album "Album A") whose uploads are noted in uploads.log and refuse the blue one.
    QProcess *startWithTheTestAccount(QByteArray *log)
    {
        makeLibraryOfFiveCaptures();
        if (HasFatalFailure())
            return nullptr;
        const QString program = privateInstall();
        QProcessEnvironment environment = mEnvironment;
        environment.insert(QStringLiteral("RAVIK_TEST_SHARING_LOG"),
                           path("home") + QStringLiteral("/uploads.log"));
        environment.insert(QStringLiteral("RAVIK_TEST_SHARING_REFUSE"), QStringLiteral("0000ff"));
        const QVariantMap account{
            {QStringLiteral("PublishSiteId"), QStringLiteral("RavikTestSite")},
            {QStringLiteral("AccountIdKey"), QStringLiteral("1")},
            {QStringLiteral("AccountName"), QStringLiteral("Test Destination")},
            {QStringLiteral("isValid"), true},
            {QStringLiteral("OpenURLAfterPublishing"), 0},
            {QStringLiteral("ContainerList"),
             QVariantList{QVariantMap{{QStringLiteral("ContainerName"), QStringLiteral("Album A")}}}}};
        return startOnTheFiveCells({{QStringLiteral("publishSiteDetails"), QVariantList{account}}}, log,
                                   program, environment);
    }
};

} // namespace

TEST_F(ShareProgramTest, AShareWhereOneItemIsRefusedRecordsTheOthersAndListsIt)
{
    QByteArray log;
    QProcess *ravik = startWithTheTestAccount(&log);
    ASSERT_NE(ravik, nullptr) << log.right(3000).data();
    const QString uploads = path("home") + QStringLiteral("/uploads.log");

    const QList<QRgb> three{0xff0000, 0x00c800, 0x0000ff};
    ASSERT_TRUE(selectAndOpenShare(ravik, &log, three)) << log.right(3000).data();
    // Share › Test Service › Test Destination › Album A.
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey, kReturnKey}));
    ASSERT_TRUE(errorSheetIsShown(ravik, &log)) << log.right(3000).data();

    // The service got three files, each in a folder of this user's own, and refused the blue one.
    const QStringList received = linesOf(uploads);
    ASSERT_EQ(received.size(), 3) << received.join(u'\n').toStdString();
    for (const QString &line : received) {
        EXPECT_TRUE(line.endsWith(QStringLiteral(" present"))) << line.toStdString();
        const QString file = line.section(u' ', 0, -2);
        EXPECT_TRUE(file.startsWith(path("run") + u'/')) << file.toStdString();
        EXPECT_TRUE(file.contains(QStringLiteral("/RavikPublish/"))) << file.toStdString();
        // Nothing of the publish's folder is left.
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path())) << file.toStdString();
    }
    const QString expectedLine = QStringLiteral("\"0000ff\" %1 %2")
                                     .arg(platform::localized(QStringLiteral("Common string")),
                                          platform::localized(QStringLiteral("Internal error for upload")));
    EXPECT_TRUE(log.contains(("publish problem: " + expectedLine).toUtf8())) << log.right(2000).data();
    EXPECT_EQ(log.count("publish problem:"), 1);

    ASSERT_TRUE(terminateRavik(60000));
    // What reached the service is in the share history; the refused document is not.
    QStringList shared, uploaded;
    ASSERT_TRUE(readLibrary([&](sqlite3 *database) {
        eachRow(database,
                "SELECT d.DocumentName FROM Export e JOIN Documents d ON d.DocumentKey = e.DocumentKey "
                "WHERE e.PublishType = 100 ORDER BY d.DocumentName",
                [&](sqlite3_stmt *row) { shared.append(textAt(row, 0)); });
        eachRow(database,
                "SELECT d.DocumentName, u.UploadURL FROM UploadURL u JOIN Documents d ON d.DocumentKey = "
                "u.DocumentKey "
                "WHERE u.SiteId = 'RavikTestSite' ORDER BY d.DocumentName",
                [&](sqlite3_stmt *row) { uploaded.append(textAt(row, 0) + u' ' + textAt(row, 1)); });
    }));
    EXPECT_EQ(shared, (QStringList{QStringLiteral("00c800"), QStringLiteral("ff0000")}));
    ASSERT_EQ(uploaded.size(), 2) << uploaded.join(u'\n').toStdString();
    EXPECT_TRUE(uploaded.at(0).startsWith(QStringLiteral("00c800 https://share.example/00c800")));
    EXPECT_TRUE(uploaded.at(1).startsWith(QStringLiteral("ff0000 https://share.example/ff0000")));
}

TEST_F(ShareProgramTest, TheToolbarsShareItemPublishesTheSelectionAndListsWhatWasRefused)
{
    QByteArray log;
    QProcess *ravik = startWithTheTestAccount(&log);
    ASSERT_NE(ravik, nullptr) << log.right(3000).data();
    const QString uploads = path("home") + QStringLiteral("/uploads.log");

    ASSERT_TRUE(selectAndOpenToolbarPublish(ravik, &log, {0xff0000, 0x0000ff})) << log.right(3000).data();
    // The quick-publish menu: Test Destination › Album A.
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kReturnKey}));
    ASSERT_TRUE(errorSheetIsShown(ravik, &log)) << log.right(3000).data();
    const QStringList received = linesOf(uploads);
    ASSERT_EQ(received.size(), 2) << received.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains("publish problem: \"0000ff\"")) << log.right(2000).data();
    EXPECT_EQ(log.count("publish problem:"), 1);
    // While the sheet is up the item is off.
    EXPECT_TRUE(testsupport::spinUntil([&] { return publishArrow().isEmpty(); }, 20000));
}

TEST_F(ShareProgramTest, MailGetsTheSelectedDocumentsInTheMailFormatOrThePersonIsToldThereIsNoMailClient)
{
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    // A stand-in for the mail client the setting names (Thunderbird), noting what xdg-email hands it.
    const QString bin = path("home") + QStringLiteral("/bin");
    QDir().mkpath(bin);
    QFile client(bin + QStringLiteral("/thunderbird"));
    ASSERT_TRUE(client.open(QIODevice::WriteOnly));
    client.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/mail-arguments\"\n");
    client.close();
    client.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString applications = path("home") + QStringLiteral("/.local/share/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/thunderbird.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=thunderbird %u\n");
    entry.close();
    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("PATH"), bin + u':' + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path("home") + QStringLiteral("/.local/share"));

    QByteArray log;
    QProcess *ravik =
        startOnTheFiveCells({{QStringLiteral("MailClient"), 2}, {QStringLiteral("DefaultMailingFormat"), 1}},
                            &log, {}, environment);
    ASSERT_NE(ravik, nullptr) << log.right(3000).data();
    ASSERT_TRUE(selectAndOpenShare(ravik, &log, {0xff0000, 0xffff00})) << log.right(3000).data();
    // Share › Mail (below Send To).
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kReturnKey}));
    const QString arguments = bin + QStringLiteral("/mail-arguments");
    ASSERT_TRUE(testsupport::spinUntil([&] { return !linesOf(arguments).isEmpty(); }, 60000))
        << (log + ravik->readAllStandardError()).right(3000).data();
    const QString mailto = linesOf(arguments).first();
    ASSERT_TRUE(mailto.startsWith(QStringLiteral("mailto:"))) << mailto.toStdString();
    QStringList attached;
    for (const QString &field : mailto.section(u'?', 1).split(u'&'))
        if (field.startsWith(QStringLiteral("attach=")))
            attached.append(QUrl::fromPercentEncoding(field.mid(7).toUtf8()));
    ASSERT_EQ(attached.size(), 2) << mailto.toStdString();
    QStringList names;
    for (const QString &file : attached) {
        EXPECT_TRUE(file.startsWith(path("run") + u'/')) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".jpg"))) << file.toStdString();
        QFile picture(file);
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_TRUE(picture.read(2) == QByteArray("\xff\xd8", 2)) << file.toStdString();
        names.append(QFileInfo(file).completeBaseName());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("ff0000"), QStringLiteral("ffff00")}));

    // Without the mail client the person is told.
    ASSERT_TRUE(QFile::remove(applications + QStringLiteral("/thunderbird.desktop")));
    ASSERT_TRUE(selectAndOpenShare(ravik, &log, {0x00c800})) << log.right(3000).data();
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kReturnKey}));
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return windowNamedIsShown(platform::localized(QStringLiteral("MAIL_NOT_INSTALLED_TITLE"))); },
        60000))
        << (log + ravik->readAllStandardError()).right(3000).data();
    EXPECT_EQ(linesOf(arguments).size(), 1);
}

TEST_F(ShareProgramTest, OnlyTheInstallsOwnPluginsLoadAndOneThatFailsIsToldOnce)
{
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    const QString program = privateInstall({QStringLiteral("libBroken.so")});
    // The test's plug-in again in folders the user may write and that a plug-in search might look at.
    for (const QString &folder : {path("home") + QStringLiteral("/.local/lib/ravik/plugins"),
                                  path("home") + QStringLiteral("/qtplugins")}) {
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(QStringLiteral(RAVIK_TEST_SHARING_PLUGIN),
                                folder + QStringLiteral("/libUserSharing.so")));
    }
    ASSERT_TRUE(QFile::remove(path("install") + QStringLiteral("/lib/ravik/plugins/libRavikTestSharing.so")));
    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), path("home") + QStringLiteral("/qtplugins"));
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log, program, environment);
    ASSERT_NE(ravik, nullptr) << log.right(3000).data();
    const QString title = platform::localized(QStringLiteral("PLUGIN_LOAD_FAILED_TITLE"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(title); }, 60000))
        << log.right(3000).data();
    // Closed as a person closes it from its title bar, once it is on the screen (the window manager need
    // not give it the keys for that).
    ASSERT_TRUE(testsupport::spinUntil([&] { return isViewable(title); }, 60000)) << log.right(3000).data();
    askWindowToClose(windowIdOf(title));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !isViewable(title); }, 30000));
    ASSERT_TRUE(selectAndOpenShare(ravik, &log, {0xff0000})) << log.right(3000).data();
    ASSERT_TRUE(pressKeysIntoMenu({0xff1b}));
    log += ravik->readAllStandardError();
    EXPECT_EQ(log.count(("Error shown: " + title).toUtf8()), 1) << log.right(3000).data();
    EXPECT_TRUE(log.contains("libBroken.so"));
    EXPECT_FALSE(log.contains("serves")) << log.right(3000).data();
    EXPECT_FALSE(isViewable(title));
}
