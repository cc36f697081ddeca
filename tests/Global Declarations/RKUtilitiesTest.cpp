#include "Global Declarations/RKUtilities.h"
#include "Global Declarations/BundleServices.h"
#include "Global Declarations/FileManagerServices.h"
#include "Global Declarations/StringServices.h"
#include "Global Declarations/StringUtilityMethods.h"
#include "Platform/Graphics/Shadow.h"
#include "support/PulseDaemon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(TimeTexts, IntervalTexts)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00"},       {59, "00:59"},      {61, "01:01"},      {3599, "59:59"},
                 {3600, "01:00:00"}, {3661, "01:01:01"}, {90061, "25:01:01"}};
    for (const auto &c : cases)
        EXPECT_EQ(StringServices::timeFormatFromInterval(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(TimeTexts, TimeIntervalTruncatesTowardsZero)
{
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0.0, "00:00:00"},   {59.99, "00:00:59"},   {3725.9, "01:02:05"},
                 {86399, "23:59:59"}, {360000, "100:00:00"}, {-0.5, "00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(stringFromTimeInterval(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(TimeTexts, DurationAsTimeOfDay)
{
    EXPECT_EQ(StringUtilityMethods::timeFormatFromTimeDuration(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(StringUtilityMethods::timeFormatFromTimeDuration(59), QStringLiteral("00:00:59"));
    EXPECT_EQ(StringUtilityMethods::timeFormatFromTimeDuration(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(StringUtilityMethods::timeFormatFromTimeDuration(86399), QStringLiteral("23:59:59"));
    // No time of day has 24 hours.
    EXPECT_TRUE(StringUtilityMethods::timeFormatFromTimeDuration(86400).isNull());
}

TEST(Geometry, ScaledSizeMakesTheLargerSideTheMaximum)
{
    EXPECT_EQ(scaledSize(200, 100, 50), QSizeF(50, 25));
    EXPECT_EQ(scaledSize(20, 10, 50), QSizeF(50, 25));
    EXPECT_EQ(scaledSize(100, 400, 200), QSizeF(50, 200));
    EXPECT_EQ(scaledSize(0, 0, 50), QSizeF(0, 0));
}

TEST(Geometry, ScaleSizeFitsInsideTheTarget)
{
    EXPECT_EQ(scaleSize(QSizeF(30, 40), QSizeF(30, 40)), QSizeF(30, 40));
    EXPECT_EQ(scaleSize(QSizeF(200, 100), QSizeF(100, 100)), QSizeF(100, 50));
    EXPECT_EQ(scaleSize(QSizeF(10, 20), QSizeF(100, 100)), QSizeF(50, 100));
    EXPECT_EQ(scaleSize(QSizeF(0, 0), QSizeF(100, 100)), QSizeF(0, 0));
}

TEST(Geometry, ScaledViewPortSizeNeverEnlarges)
{
    EXPECT_EQ(scaledViewPortSize(QSizeF(200, 100), QSizeF(1000, 1000)), QSizeF(200, 100));
    EXPECT_EQ(scaledViewPortSize(QSizeF(200, 100), QSizeF(100, 100)), QSizeF(100, 50));
    EXPECT_EQ(scaledViewPortSize(QSizeF(100, 200), QSizeF(100, 100)), QSizeF(50, 100));
    EXPECT_EQ(scaledViewPortSize(QSizeF(100, 100), QSizeF(300, 50)), QSizeF(50, 50));
    EXPECT_EQ(scaledViewPortSize(QSizeF(100, 0), QSizeF(300, 50)), QSizeF(0, 0));
}

TEST(Geometry, AspectFitRectIsRelativeToTheBoundsAndWhole)
{
    const struct {
        QRectF content, bounds, expected;
    } cases[] = {
        {{0, 0, 400, 300}, {0, 0, 100, 100}, {0, 12, 100, 75}},
        {{0, 0, 300, 400}, {0, 0, 100, 100}, {12, 0, 75, 100}},
        // The bounds' origin is not added.
        {{5, 5, 400, 300}, {50, 60, 100, 100}, {0, 12, 100, 75}},
        {{0, 0, 10, 10}, {0, 0, 100, 50}, {25, 0, 50, 50}},
        {{0, 0, 3, 7}, {0, 0, 10, 10}, {3, 0, 4, 10}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AspectFitRect(c.content, c.bounds), c.expected)
            << c.content.width() << "x" << c.content.height();
}

TEST(Geometry, RectCenteredInRect)
{
    EXPECT_EQ(rectCenteredInRect(QSizeF(20, 10), QRectF(10, 20, 100, 50)), QRectF(50, 40, 20, 10));
    EXPECT_EQ(rectCenteredInRect(QSizeF(200, 100), QRectF(0, 0, 100, 50)), QRectF(-50, -25, 200, 100));
}

TEST(Geometry, PointIntersectionFindsTheCrossedEdge)
{
    const QRectF rect(0, 0, 100, 100);
    const struct {
        QPointF a, b, expected;
    } cases[] = {
        {{50, 50}, {150, 50}, {100, 50}}, // right edge
        {{50, 50}, {50, 150}, {50, 100}}, // top edge (y up)
        {{50, 50}, {-50, 50}, {0, 50}},   // left edge
        {{50, 50}, {50, -20}, {50, 0}},   // bottom edge
        {{10, 10}, {20, 20}, {0, 0}},     // stays inside
        {{200, 200}, {300, 300}, {0, 0}}, // stays outside
        // A slanted drag, whose crossing has no whole-number distances.
        {{10, 90}, {130, 30}, {100, 45}},
        // Out through the right edge, then past the line of the top edge beyond the corner.
        {{80, 68}, {140, 148}, {100, 68 + 80.0 / 3}},
    };
    for (const auto &c : cases) {
        const QPointF p = PointIntersection(c.a, c.b, rect);
        EXPECT_DOUBLE_EQ(p.x(), c.expected.x())
            << c.a.x() << "," << c.a.y() << " -> " << c.b.x() << "," << c.b.y();
        EXPECT_DOUBLE_EQ(p.y(), c.expected.y())
            << c.a.x() << "," << c.a.y() << " -> " << c.b.x() << "," << c.b.y();
    }
}

TEST(Geometry, IsvalidPointComparesWholeLengths)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(IsvalidPoint({0, 0}, {10, 0}, {4, 0}));
    EXPECT_FALSE(IsvalidPoint({0, 0}, {10, 0}, {14, 0})); // on the line, beyond b
    EXPECT_FALSE(IsvalidPoint({0, 0}, {10, 0}, {inf, 0}));
    EXPECT_FALSE(IsvalidPoint({0, 0}, {10, 0}, {0, nan}));
    // Whole parts only: 10.9 = 5.9 + 5.0 in whole numbers.
    EXPECT_TRUE(IsvalidPoint({0, 0}, {10.9, 0}, {5.9, 0}));
}

TEST(Strings, PrefixAndSuffixIgnoreCase)
{
    using namespace StringUtilityMethods;
    EXPECT_TRUE(doesEndsWith(QStringLiteral("Capture.PNG"), QStringLiteral("png")));
    EXPECT_TRUE(doesEndsWith(QStringLiteral("png"), QStringLiteral("PNG")));
    EXPECT_FALSE(doesEndsWith(QStringLiteral("png"), QStringLiteral(".png")));
    EXPECT_FALSE(doesEndsWith(QStringLiteral("Capture.jpg"), QStringLiteral("png")));
    EXPECT_TRUE(doesEndsWith(QStringLiteral("x"), QString()));
    EXPECT_TRUE(doesBeginsWith(QStringLiteral("HTTP://host"), QStringLiteral("http://")));
    EXPECT_FALSE(doesBeginsWith(QStringLiteral("ht"), QStringLiteral("http")));
    EXPECT_FALSE(doesBeginsWith(QStringLiteral("ftp://host"), QStringLiteral("http")));
}

TEST(Paths, RecordingPathsPointIntoTheDefaultLibrary)
{
    const struct passwd *entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const QString home = QString::fromUtf8(entry->pw_dir);
    EXPECT_EQ(UserHomeDirectory(), home);
    const QString document = QDir(home).filePath(QStringLiteral("Pictures/Ravik")) +
                             QStringLiteral("/RavikLibrary.libRavik/Temp/TEMP.ravik");
    EXPECT_EQ(recordDocumentPath(), document);
    EXPECT_EQ(recordFilePath(), document + QStringLiteral("/Original/TEMP.mov"));
    EXPECT_FALSE(QFileInfo::exists(recordDocumentPath()) && !QFileInfo::exists(document));
    EXPECT_EQ(RavikHelperPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/RavikHelper"));
}

TEST(Paths, AuthenticLibraryPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);

    EXPECT_TRUE(FileManagerServices::isAuthenticLibraryPath(dir.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(FileManagerServices::isAuthenticLibraryPath(dir.path()));
    EXPECT_FALSE(FileManagerServices::isAuthenticLibraryPath(file));
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(FileManagerServices::isAuthenticLibraryPath(locked));
    }
    EXPECT_TRUE(isWritableFilePath(dir.path()));
    EXPECT_FALSE(isWritableFilePath(dir.filePath(QStringLiteral("missing"))));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(DiskSpace, FreeSpaceAndFileSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("five"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("12345");
    }
    const auto free = diskFreeSpace(dir.path());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
    // A file answers for the volume that holds it (other programs write meanwhile, so no equality).
    const auto freeAtFile = freeSpaceOnDisk(file);
    ASSERT_TRUE(freeAtFile.has_value());
    EXPECT_GT(*freeAtFile, 0);
    EXPECT_FALSE(diskFreeSpace(dir.filePath(QStringLiteral("missing/deeper"))).has_value());
    EXPECT_FALSE(freeSpaceOnDisk(dir.filePath(QStringLiteral("missing"))).has_value());
    EXPECT_EQ(fileSize(file), std::optional<qint64>(5));
    EXPECT_FALSE(fileSize(dir.filePath(QStringLiteral("missing"))).has_value());
}

TEST(DiskSpace, ImageDimensions)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("image.png"));
    QImage(37, 21, QImage::Format_ARGB32).save(png);
    const QString text = dir.filePath(QStringLiteral("text.png"));
    QFile out(text);
    out.open(QIODevice::WriteOnly);
    out.write("not an image");
    out.close();
    EXPECT_EQ(getDimensionsForImageAtPath(png), QSizeF(37, 21));
    EXPECT_EQ(getDimensionsForImageAtPath(text), QSizeF(0, 0));
    EXPECT_EQ(getDimensionsForImageAtPath(dir.filePath(QStringLiteral("missing.png"))), QSizeF(0, 0));
}

TEST(TextMeasuring, WrappedTextGrowsByLines)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const double one = heightForStringDrawing(QStringLiteral("Word"), font, 500);
    EXPECT_GT(one, 0.0);
    const QString longText = QStringLiteral("word ").repeated(40).trimmed();
    const double wide = heightForStringDrawing(longText, font, 100000);
    const double narrow = heightForStringDrawing(longText, font, 60);
    EXPECT_DOUBLE_EQ(wide, one);
    EXPECT_GT(narrow, one * 10);
    EXPECT_DOUBLE_EQ(heightForStringDrawing(QStringLiteral("a\nb"), font, 500), one * 2);
}

TEST(TextMeasuring, AttributedTextUsesItsFonts)
{
    const QFont small(QStringLiteral("DejaVu Sans"), 10);
    const QFont large(QStringLiteral("DejaVu Sans"), 30);
    const platform::AttributedString smallText(QStringLiteral("Word"),
                                               {{platform::kFontAttributeName, small}});
    const platform::AttributedString largeText(QStringLiteral("Word"),
                                               {{platform::kFontAttributeName, large}});
    EXPECT_DOUBLE_EQ(heightForAttributedStringDrawing(smallText, 500),
                     heightForStringDrawing(QStringLiteral("Word"), small, 500));
    EXPECT_GT(heightForAttributedStringDrawing(largeText, 500),
              2.5 * heightForAttributedStringDrawing(smallText, 500));
    platform::AttributedString twoLines(QStringLiteral("Word\n"), {{platform::kFontAttributeName, small}});
    twoLines.append(largeText);
    EXPECT_DOUBLE_EQ(heightForAttributedStringDrawing(twoLines, 500),
                     heightForAttributedStringDrawing(smallText, 500) +
                         heightForAttributedStringDrawing(largeText, 500));
}

TEST(TextMeasuring, TitleStyle)
{
    const platform::AttributedString title = attributedStringValue(QStringLiteral("Tools"));
    ASSERT_EQ(title.string(), QStringLiteral("Tools"));
    const QList<platform::AttributedString::Run> runs = title.runs();
    ASSERT_EQ(runs.size(), 1);
    const QVariantMap &attributes = runs.first().attributes;
    EXPECT_EQ(attributes.value(platform::kFontAttributeName).value<QFont>().pointSizeF(), 11.0);
    const auto paragraph =
        attributes.value(platform::kParagraphStyleAttributeName).value<platform::ParagraphStyle>();
    EXPECT_EQ(paragraph.alignment, platform::TextAlignment::Center);
    EXPECT_EQ(paragraph.lineBreakMode, platform::LineBreakMode::TruncatingTail);
    const auto shadow = attributes.value(platform::kShadowAttributeName).value<platform::Shadow>();
    EXPECT_EQ(shadow.shadowOffset(), QSizeF(-1.0, -1.5));
    EXPECT_EQ(shadow.shadowBlurRadius(), 1.0);
    EXPECT_EQ(shadow.shadowColor(), platform::Color::colorWithDeviceRed(1.0, 1.0, 1.0, 0.25));
    EXPECT_FALSE(attributes.contains(platform::kForegroundColorAttributeName));
}

TEST(Processes, ThisProgramIsKnownByItsExecutable)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(CreateApplicationBundleIDFromPSN(QCoreApplication::applicationPid()), self);
    EXPECT_TRUE(isApplicationRunning(self));
    EXPECT_FALSE(isApplicationRunning(QStringLiteral("com.example.no-such-program")));
    EXPECT_TRUE(CreateApplicationBundleIDFromPSN(0).isNull());
    EXPECT_FALSE(BundleServices::parentAppBundleId().isEmpty());
    EXPECT_EQ(AppType(), 0);
    EXPECT_TRUE(isUIElementEnabled());
}

TEST(Processes, PreferredLanguageHasNoRegion)
{
    const QString language = PreferredLanguageIdentifier();
    EXPECT_FALSE(QRegularExpression(QStringLiteral("^[a-z]+-[A-Z]{2}$")).match(language).hasMatch())
        << language.toStdString();
}

// A sound server of the test's own with the given null sinks.
class SoundServerSinks : public ::testing::Test {
protected:
    testsupport::PulseDaemon mDaemon;
};

TEST_F(SoundServerSinks, LoopbackSinkIsFoundByItsDeviceName)
{
    ASSERT_TRUE(mDaemon.start({{QStringLiteral("alsa_output.pci.analog-stereo"), {}, 44100, 2},
                               {QStringLiteral("RavikDevice"), {}, 48000, 2}}))
        << mDaemon.error().toStdString();
    EXPECT_TRUE(checkIsKextInstalled(QStringLiteral("com.brightfold.driver.RavikDevice")));
    EXPECT_TRUE(checkIsKextInstalled(QStringLiteral("RavikDevice")));
    EXPECT_FALSE(checkIsKextInstalled(QStringLiteral("com.brightfold.driver.OtherDevice")));
    EXPECT_FALSE(checkIsKextInstalled(QString()));
}

TEST_F(SoundServerSinks, NoSuchSinkMeansNotInstalled)
{
    ASSERT_TRUE(mDaemon.start({{QStringLiteral("Speakers"), {}, 48000, 2}})) << mDaemon.error().toStdString();
    EXPECT_FALSE(checkIsKextInstalled(QStringLiteral("com.brightfold.driver.RavikDevice")));
}

TEST(SoundServerAbsent, NoServerMeansNotInstalled)
{
    QTemporaryDir folder;
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + folder.filePath(QStringLiteral("none"))).toUtf8());
    EXPECT_FALSE(checkIsKextInstalled(QStringLiteral("com.brightfold.driver.RavikDevice")));
}

} // namespace
