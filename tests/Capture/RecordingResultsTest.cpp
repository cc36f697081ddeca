// Recording results as the helper reports them, turned into movie documents of the library.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Document/GeometryStrings.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/Library/OrganizerFixture.h"
#include "support/Media/TestMovies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

// How Qt's own test library hands the program a key as if the window system had (exported by Qt GUI).
Q_GUI_EXPORT bool qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString &text = QString(),
                                    bool autorep = false, ushort count = 1);

namespace {

// Counts the calls, so a test can tell that a session was ended exactly once.
class RecordingShell : public RKCaptureProcessHandlerDelegate {
public:
    void endRecordingSession() override { ++ended; }
    int ended = 0;
};

// A library fixture with the process handler wired to a counting delegate. It writes down the
// watched notifications with their user info, in the order they are posted, for the tests to
// compare.
class RecordingResults : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        loadLibraryCollection();
        // A fatal failure inside loadLibraryCollection returns from that function alone, so setup
        // has to stop here by itself.
        if (HasFatalFailure())
            return;
        // The handler is shared by the whole process, so it is reset to keep an earlier test's
        // state out of this one.
        handler = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
        handler->reset();
        handler->setMDelegate(&shell);
        auto &center = platform::NotificationCenter::defaultCenter();
        for (const QString &name : {kMovieCreationErrorNotification, WindowLayoutChanged, kRefreshBrowser,
                                    kRecordingSessionCancelled, kUpdateStatusIconNotification})
            center.addObserver(
                name, nullptr,
                [this, name](const platform::Notification &n) {
                    posted.append({name, n.userInfo});
                },
                this);
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingMask);
    }
    // The observers capture this fixture and the delegate is one of its members, so both are taken
    // away before the fixture goes. The base class is torn down last, in reverse order of setup.
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        handler->setMDelegate(nullptr);
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingMask);
        OrganizerFixture::TearDown();
    }
    // The package the helper leaves in the library's temporary folder, with its movie "TEMP.mov".
    QString temporaryPackage()
    {
        const QString package = mLibrary + QStringLiteral("/Temp/TEMP.ravik");
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
        testmovies::MovieRecipe recipe;
        recipe.container = QStringLiteral("mov");
        recipe.seconds = 1.0;
        QString error;
        EXPECT_TRUE(testmovies::makeMovie(package + QStringLiteral("/Original/TEMP.mov"), recipe, &error))
            << error.toStdString();
        return package;
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto &entry : posted)
            list.append(entry.first);
        return list;
    }

    // Not owned: it points to the shared handler and is fetched again in each setup.
    RKCaptureAndRecordProcessHandler *handler = nullptr;
    RecordingShell shell;
    QList<QPair<QString, QVariantMap>> posted;
};

} // namespace

// Comparing the whole masked value, not a single bit, proves that the setup bit is gone once the
// recording bit is set.
TEST_F(RecordingResults, TheStartAndBeginSetTheStatusBitsInTurn)
{
    handler->recordingDidEnterBlockingMode();
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask,
              RKAppStatus::kRecordingSetUpStatus);
    handler->recordingDidBegin();
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask,
              RKAppStatus::kRecordingStatus);
    // One entry for the two calls together: the icon is told to update once, not twice.
    EXPECT_EQ(names(), QStringList{kUpdateStatusIconNotification});
    handler->recordDidCancelled();
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);
    EXPECT_EQ(names().last(), kRecordingSessionCancelled);
}

TEST_F(RecordingResults, ATemporaryRecordingMovesIntoTheLibraryUnderAFreshName)
{
    const QString temporary = temporaryPackage();
    // The status is set by hand, as if a recording were running, so that the 0 checked later is a
    // real change.
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    const size_t before = mOrganizer->documentCount();
    handler->recordingDidEndWithInfo({{kRecordDocumentPath, temporary}, {kSavedInTempLocation, true}});
    EXPECT_EQ(shell.ended, 1);
    // The package is moved and not copied, so nothing may stay in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(temporary));
    const QStringList videos =
        QDir(mLibrary + QStringLiteral("/Videos")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(videos.size(), 1);
    // The package's folder name without its extension is the document's name. The movie inside has
    // to be renamed to match, which the check of the path under Original proves.
    const QString name = QFileInfo(videos.first()).completeBaseName();
    EXPECT_NE(name, QStringLiteral("TEMP"));
    EXPECT_TRUE(QFileInfo::exists(
        QStringLiteral("%1/Videos/%2/Original/%3.mov").arg(mLibrary, videos.first(), name)));
    EXPECT_EQ(mOrganizer->documentCount(), before + 1);
    // The new document also becomes the engine's active one, and its key leads to the database row
    // below.
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->documentName(), name);
    EXPECT_EQ(active->documentType(), 4);
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);
    EXPECT_TRUE(names().contains(kRefreshBrowser));
    EXPECT_FALSE(names().contains(kMovieCreationErrorNotification));
    // Its row and its package describe the movie at once.
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, active->documentKey()));
    // The recipe used for the movie changes just the container and the length, so a default recipe
    // still holds the right picture size.
    EXPECT_EQ(row.value(kDocumentSize).toString(),
              GeometryStrings::stringFromSize(QSizeF(testmovies::MovieRecipe().size)));
    // The 1.0 seconds of the recipe are stored as a whole number.
    EXPECT_EQ(row.value(kDocumentDuration).toInt(), 1);
    const QString package = QStringLiteral("%1/Videos/%2").arg(mLibrary, videos.first());
    // An unreadable or absent summary would give an empty map, so this covers both its presence
    // and its contents.
    const QVariantMap summary = platform::PropertyList::readFile(package + kSummaryPlist).toMap();
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(package + kRavikXmlFile));
    EXPECT_TRUE(QFileInfo::exists(
        QStringLiteral("%1/%2/%3.png").arg(package, kThumbnailImageFolder, kThumbnailName)));
}

// Only a package right in the library's staging folder is moved in: one the link names elsewhere, or a link
// in the folder that leads out of it, stays where it is and makes no document.
TEST_F(RecordingResults, APackageOutsideTheStagingFolderIsLeftWhereItIs)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("Other.ravik"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/Original")));
    // An empty file is enough, as the package must be turned down for its location before its
    // contents matter.
    QFile movie(outside + QStringLiteral("/Original/TEMP.mov"));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.close();
    const QString link = mLibrary + QStringLiteral("/Temp/Linked.ravik");
    ASSERT_TRUE(QDir().mkpath(mLibrary + QStringLiteral("/Temp")));
    // The link's own path is in the staging folder, but it resolves to a package outside. A check
    // on the path text alone would let it through.
    ASSERT_TRUE(QFile::link(outside, link));
    // The first pass names the outside package directly and the second goes through the link.
    // Notifications, status and document count are taken afresh for each pass.
    for (const QString &named : {outside, link}) {
        SCOPED_TRACE(named.toStdString());
        posted.clear();
        RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
        const size_t before = mOrganizer->documentCount();
        handler->recordingDidEndWithInfo({{kRecordDocumentPath, named}, {kSavedInTempLocation, true}});
        EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/Original/TEMP.mov")));
        // The link must still be a link: neither moved away nor replaced by a folder.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QDir(mLibrary + QStringLiteral("/Videos"))
                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                        .isEmpty());
        EXPECT_EQ(mOrganizer->documentCount(), before);
        EXPECT_TRUE(names().contains(kMovieCreationErrorNotification));
        // A refused recording still ends the session's status, otherwise the program would go on
        // showing a recording.
        EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);
    }
}

// The missing package is reported as temporary and then as already in place, and both paths must
// fail the same way.
TEST_F(RecordingResults, APackageThatIsNotThereMakesNoDocument)
{
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    const size_t before = mOrganizer->documentCount();
    for (const bool temporary : {true, false}) {
        posted.clear();
        handler->recordingDidEndWithInfo(
            {{kRecordDocumentPath, mLibrary + QStringLiteral("/Temp/Gone.ravik")},
             {kSavedInTempLocation, temporary}});
        EXPECT_EQ(mOrganizer->documentCount(), before) << temporary;
        // The list is compared as a whole, so the error is posted once and no browser refresh goes
        // with it.
        EXPECT_EQ(names(), QStringList{kMovieCreationErrorNotification}) << temporary;
    }
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);
}

TEST_F(RecordingResults, AnErrorIsPassedOnWithItsCode)
{
    handler->recordingDidEndwithError({{kMovieError, -34}});
    // Nothing but the error may be posted, and its code has to arrive unchanged in the user info.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first, kMovieCreationErrorNotification);
    EXPECT_EQ(posted.first().second.value(kMovieError).toInt(), -34);
}

// The record hot keys hold Alt while they start a recording: the windows hide all the same, and stay only
// for an Option-click on the record item.
TEST_F(RecordingResults, TheWindowsHideForARecordingUnlessAnOptionClickKeepsThem)
{
    QWindow window;
    window.show();
    // The key event goes through Qt's window system path, so the query below reports Alt as held.
    // The assertion there makes sure of it; without a held key the first pass would prove nothing.
    qt_handleKeyEvent(&window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::AltModifier);
    int hidden = 0;
    // Registered under this fixture, so TearDown removes it together with the other observers.
    platform::NotificationCenter::defaultCenter().addObserver(
        MainWindowDidHideNotification, nullptr, [&](const platform::Notification &) { ++hidden; }, this);
    // Alt stays down in both passes, so the flag set on the handler is the one difference. With it
    // off the windows hide once, with it on not at all.
    for (const bool optionClick : {false, true}) {
        SCOPED_TRACE(optionClick ? "an Option-click" : "a hot key with Alt");
        hidden = 0;
        handler->setOptionkeyIsPressed(optionClick);
        handler->initiateRecordingForType(9, nullptr);
        EXPECT_EQ(hidden, optionClick ? 0 : 1);
    }
    // Releases Alt again, since the modifier state belongs to the application and would otherwise
    // carry over into later tests.
    qt_handleKeyEvent(&window, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
}
