// The captures the helper holds aside: what a helper that ended at any moment leaves there is found again.
#include "Helper/RKCapturesInHand.h"

#include "Capture/RKCaptureProtocols.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QVariantList oneCapture()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 90));
    return {QVariantMap{{kCapturedImage, picture}}};
}

// The details are written again when the package is about to be moved into the library. A helper killed
// while they are rewritten must leave them (old or new) in place: a capture without its details counts as
// one never kept, and its picture is dropped at the next start.
TEST(CapturesInHand, TheDetailsAreNeverMissingWhileTheyAreWrittenAgain)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    RKCapturesInHand aside(home.filePath(QStringLiteral("Captures In Hand")));
    QVariantList results = oneCapture();
    aside.keep(results);
    const QStringList ids = RKCapturesInHand::idsOf(results);
    ASSERT_EQ(ids.size(), 1);
    const QString details = aside.folder() + QLatin1Char('/') + ids.first() + QStringLiteral(".plist");
    ASSERT_TRUE(QFileInfo::exists(details));

    std::atomic<bool> writing = true;
    std::atomic<int> missing = 0;
    std::thread watcher([&] {
        while (writing)
            if (!QFileInfo::exists(details))
                ++missing;
    });
    for (int time = 0; time < 400; ++time)
        aside.noteInLibrary(ids.first(), home.filePath(QStringLiteral("Images/Capture %1.ravik").arg(time)));
    writing = false;
    watcher.join();
    EXPECT_EQ(missing, 0) << "the details were missing while they were written again";

    // Its package never reached the library: the capture is handed on again, with its picture.
    const QVariantList left = aside.leftBehind();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().toMap().value(kCapturedImage).value<QImage>().pixel(5, 5), qRgb(200, 40, 90));
}

} // namespace
