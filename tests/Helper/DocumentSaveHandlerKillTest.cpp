// A helper killed at any moment while it saves captures by itself: every capture it finished is in the
// library with its row, and the library never lists half a package.
#include "Document/RKDocumentKeys.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKHelperKeys.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {

const char *const kLibraryVariable = "RAVIK_SAVING_KILL_LIBRARY";
const char *const kDomainVariable = "RAVIK_SAVING_KILL_DOMAIN";
constexpr int kCaptures = 50;

// Noise, so that encoding takes long enough to be interrupted; its first pixel tells which capture it is.
QImage numberedPicture(quint32 number)
{
    QImage image(640, 400, QImage::Format_RGB32);
    quint32 state = number * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    image.setPixel(0, 0, qRgb(int(number & 0xff), int((number >> 8) & 0xff), 7));
    return image;
}

// The child: a helper on its own that saves one capture after another, saying which document each became
// once the helper has finished with it.
const bool kSaverRegistered = testsupport::registerChildProcess(QStringLiteral("helper-saving-loop"), [] {
    platform::UserDefaults defaults(qEnvironmentVariable(kDomainVariable));
    defaults.setObject(qEnvironmentVariable(kLibraryVariable), kPackageLoaction);
    defaults.setObject(QStringLiteral("Shot"), kPrefixFormat);
    defaults.setObject(0, kDocumentNameType);
    CaptureAppDelegate helper(defaults, QStringLiteral("/bin/true"));
    helper.setTerminationHandler([] {});
    helper.setHotKeyDisplay(QStringLiteral(":999999"));
    helper.applicationDidFinishLaunching();
    helper.setCaptureProperties({{kShowRavikAfterCapture, 0}});
    for (quint32 number = QRandomGenerator::global()->generate();; ++number) {
        helper.captureDidEndWithInfo({QVariantMap{{kCapturedImage, numberedPicture(number)}}});
        if (!helper.pendingActions().isEmpty())
            return 3;
        const QString key =
            defaults.objectForKey(kLastSavedDocumentDetails).toMap().value(kDocumentKey).toString();
        std::printf("saved %s %u\n", qPrintable(key), number);
        std::fflush(stdout);
    }
});

// A package as the main application needs it: summary, XML naming the picture, the picture itself.
bool isWholePackage(const QString &package, quint32 *number = nullptr)
{
    const QString name = QFileInfo(package).completeBaseName();
    const QVariantMap summary =
        platform::PropertyList::readFile(package + QStringLiteral("/Summary.plist")).toMap();
    if (summary.value(kDocName).toString() != name)
        return false;
    QFile xml(package + QStringLiteral("/RavikDocument.xml"));
    QDomDocument document;
    if (!xml.open(QIODevice::ReadOnly) || !document.setContent(&xml))
        return false;
    const QImage image(QStringLiteral("%1/Original/%2.png").arg(package, name));
    if (image.size() != QSize(640, 400))
        return false;
    if (number) {
        const QRgb first = image.pixel(0, 0);
        *number = quint32(qRed(first)) | quint32(qGreen(first)) << 8;
    }
    return true;
}

class HelperSavingKill : public IpcTest {};

} // namespace

TEST_F(HelperSavingKill, NoFinishedCaptureIsLostAndNoHalfPackageIsListed)
{
    ASSERT_TRUE(kSaverRegistered);
    const QString library = mRuntime.path() + QStringLiteral("/Library.libRavik");
    const QString databasePath = library + QStringLiteral("/Database/RavikDatabase.db");
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Database")));
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    ASSERT_EQ(database->createDatabaseAtPath(databasePath), 1);
    database->closeDatabase();

    // Finished captures: document key and the number its picture carries.
    QMap<QString, quint32> finished;
    int kills = 0;
    while (finished.size() < kCaptures) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kLibraryVariable), library);
        environment.insert(QString::fromLatin1(kDomainVariable),
                           QStringLiteral("com.brightfold.RavikCapture.kill"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("helper-saving-loop")));
        ASSERT_TRUE(child.waitForStarted(10000));
        // Every other child is killed somewhere after its first save (waited for: a loaded machine may take
        // long to start it), the others at a random moment from their start, which may be while the very
        // first save is under way.
        QByteArray output;
        if (kills % 2 == 0) {
            while (!output.contains("saved ") && child.waitForReadyRead(60000))
                output += child.readAllStandardOutput();
            QThread::msleep(QRandomGenerator::global()->bounded(0, 60));
        } else {
            QThread::msleep(QRandomGenerator::global()->bounded(20, 400));
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ++kills;
        output += child.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "saved")
                finished.insert(QString::fromLatin1(parts[1]), parts[2].toUInt());
        }
        ASSERT_LT(kills, 400) << "the helper saves too little between kills";
    }

    ASSERT_TRUE(database->openDatabaseAtPath(databasePath));
    ASSERT_TRUE(database->prepareDatabaseForReadAndWrite());
    QList<QVariantMap> rows;
    ASSERT_TRUE(database->readDocumentInfos(rows));
    QSet<QString> listed;
    for (const QVariantMap &row : rows) {
        const QString key = row.value(kDocumentKey).toString();
        const QString package = library + QStringLiteral("/Images/") + row.value(kDocumentName).toString() +
                                QStringLiteral(".ravik");
        quint32 number = 0;
        EXPECT_TRUE(isWholePackage(package, &number))
            << "a listed document has half a package: " << key.toStdString();
        if (finished.contains(key)) {
            EXPECT_EQ(number, finished.value(key) & 0xffff) << "the row's package holds another capture";
        }
        listed.insert(key);
    }
    for (auto it = finished.cbegin(); it != finished.cend(); ++it)
        EXPECT_TRUE(listed.contains(it.key()))
            << "a finished capture is not listed: " << it.key().toStdString();
    // Nothing half-written stands among the packages either (a rebuild would list every one of them).
    for (const QString &entry :
         QDir(library + QStringLiteral("/Images")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(isWholePackage(library + QStringLiteral("/Images/") + entry)) << entry.toStdString();
    database->closeDatabase();
}
