#include "Global Declarations/RKUtilities.h"

#include "Global Declarations/RKAppInfo.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Graphics/Shadow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcUtilities, "ravik.utilities")

namespace {

const QString kHelperExecutableName = QStringLiteral("RavikHelper");
const QString kDefaultLibraryFolder = QStringLiteral("Pictures/Ravik");
const QString kDefaultLibraryName = QStringLiteral("RavikLibrary.libRavik");
const QString kRecordingName = QStringLiteral("TEMP");
const QString kRecordingMovieFolder = QStringLiteral("Original");

// The height text needs wrapped to width, with no padding around it.
double usedHeight(QTextDocument &document, double width)
{
    document.setDocumentMargin(0.0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(width);
    return document.size().height();
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

QString RavikHelperPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kHelperExecutableName;
}

QString recordDocumentPath()
{
    const QString libraryPath =
        QDir(UserHomeDirectory()).filePath(kDefaultLibraryFolder) + QLatin1Char('/') + kDefaultLibraryName;
    return QStringLiteral("%1/%2/%3.ravik").arg(libraryPath, kTempFolderName, kRecordingName);
}

QString recordFilePath()
{
    return QStringLiteral("%1/%2/%3.mov").arg(recordDocumentPath(), kRecordingMovieFolder, kRecordingName);
}

QString UserHomeDirectory()
{
    return platform::userHomeDirectory();
}

bool isWritableFilePath(const QString &path)
{
    return platform::isWritablePath(path);
}

std::optional<qint64> freeSpaceOnDisk(const QString &path)
{
    return platform::availableDiskSpace(path);
}

std::optional<qint64> diskFreeSpace(const QString &path)
{
    platform::Error error;
    const std::optional<qint64> free = platform::availableDiskSpace(path, &error);
    if (!free)
        qCWarning(lcUtilities).noquote()
            << "Error while obtaining free space!" << path << error.localizedDescription();
    return free;
}

std::optional<qint64> fileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

QSizeF getDimensionsForImageAtPath(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid())
        return QSizeF(0, 0);
    return QSizeF(float(size.width()), float(size.height()));
}

QString stringFromTimeInterval(double seconds)
{
    const long total = long(seconds);
    const long hours = total / 3600;
    const long minutes = total / 60 - hours * 60;
    const long rest = total % 60;
    return QString::asprintf("%02li:%02li:%02li", hours, minutes, rest);
}

QRectF rectCenteredInRect(QSizeF size, QRectF rect)
{
    return QRectF(rect.x() + (rect.width() - size.width()) / 2.0,
                  rect.y() + (rect.height() - size.height()) / 2.0, size.width(), size.height());
}

QSizeF scaledSize(double width, double height, double maximum)
{
    const double larger = std::max(width, height);
    // An empty size has no aspect to keep; answering it avoids a division by zero.
    if (larger <= 0.0)
        return QSizeF(0, 0);
    const double factor = maximum / larger;
    return QSizeF(width * factor, height * factor);
}

QSizeF scaleSize(QSizeF size, QSizeF targetSize)
{
    if (size == targetSize)
        return targetSize;
    if (size.width() <= 0.0 && size.height() <= 0.0)
        return QSizeF(0, 0);
    const double factor = std::min(targetSize.width() / size.width(), targetSize.height() / size.height());
    return QSizeF(size.width() * factor, size.height() * factor);
}

QSizeF scaledViewPortSize(QSizeF size, QSizeF viewPortSize)
{
    if (size.width() <= 0.0 || size.height() <= 0.0 || viewPortSize.height() <= 0.0)
        return QSizeF(0, 0);
    const double aspect = size.width() / size.height();
    if (aspect > viewPortSize.width() / viewPortSize.height()) {
        const double width = std::min(size.width(), viewPortSize.width());
        return QSizeF(width, width / aspect);
    }
    const double height = std::min(size.height(), viewPortSize.height());
    return QSizeF(height * aspect, height);
}

QRectF AspectFitRect(QRectF contentRect, QRectF boundsRect)
{
    double scale = boundsRect.width() / contentRect.width();
    if (contentRect.height() * scale > boundsRect.height())
        scale = boundsRect.height() / contentRect.height();
    const float width = std::floor(float(contentRect.width() * scale));
    const float height = std::floor(float(contentRect.height() * scale));
    const float x = std::floor(float((boundsRect.width() - width) * 0.5));
    const float y = std::floor(float((boundsRect.height() - height) * 0.5));
    return QRectF(x, y, width, height);
}

QPointF PointIntersection(QPointF a, QPointF b, QRectF rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const QPointF corners[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    const double abCross = a.x() * b.y() - a.y() * b.x();
    // Where the segment leaves the rectangle: the crossing of an edge itself (not of its line beyond the
    // corners) nearest to a. Lengths are compared with a little slack, as a point computed on a slanted
    // line is seldom exactly on it.
    const double slack = 1e-6 * std::max(1.0, distance(a, b));
    const auto between = [&](QPointF p, QPointF from, QPointF to) {
        return std::isfinite(p.x()) && std::isfinite(p.y()) &&
               distance(from, p) + distance(p, to) <= distance(from, to) + slack;
    };
    std::optional<QPointF> nearest;
    for (int i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        const QPointF d = corners[(i + 1) % 4];
        const double cdCross = c.x() * d.y() - c.y() * d.x();
        const double determinant = (a.x() - b.x()) * (c.y() - d.y()) - (a.y() - b.y()) * (c.x() - d.x());
        // Parallel lines divide by zero; the non-finite point is rejected.
        const QPointF point((abCross * (c.x() - d.x()) - (a.x() - b.x()) * cdCross) / determinant,
                            (abCross * (c.y() - d.y()) - (a.y() - b.y()) * cdCross) / determinant);
        if (between(point, a, b) && between(point, c, d) &&
            (!nearest || distance(a, point) < distance(a, *nearest)))
            nearest = point;
    }
    return nearest.value_or(QPointF(0, 0));
}

bool IsvalidPoint(QPointF a, QPointF b, QPointF point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return false;
    return std::trunc(distance(a, b)) == std::trunc(distance(a, point)) + std::trunc(distance(point, b));
}

double heightForAttributedStringDrawing(const platform::AttributedString &string, double width)
{
    return usedHeight(*string.toTextDocument(), width);
}

double heightForStringDrawing(const QString &string, const QFont &font, double width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(string);
    return usedHeight(document, width);
}

platform::AttributedString attributedStringValue(const QString &string)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(11.0);
    platform::ParagraphStyle paragraph;
    paragraph.alignment = platform::TextAlignment::Center;
    paragraph.lineBreakMode = platform::LineBreakMode::TruncatingTail;
    const platform::Shadow shadow(QSizeF(-1.0, -1.5), 1.0,
                                  platform::Color::colorWithDeviceRed(1.0, 1.0, 1.0, 0.25));
    return platform::AttributedString(
        string, {{platform::kFontAttributeName, font},
                 {platform::kParagraphStyleAttributeName, QVariant::fromValue(paragraph)},
                 {platform::kShadowAttributeName, QVariant::fromValue(shadow)}});
}

bool isApplicationRunning(const QString &bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return false;
    const QList<qint64> ids = platform::runningProcessIds();
    return std::any_of(ids.cbegin(), ids.cend(),
                       [&](qint64 pid) { return platform::processExecutableName(pid) == bundleIdentifier; });
}

QString applicationVersion(const QString &applicationName)
{
    // A name, never a path: nothing outside the application folders is looked at.
    if (applicationName.isEmpty() || applicationName.contains(QLatin1Char('/')) ||
        applicationName == QLatin1String("..") || applicationName == QLatin1String("."))
        return {};
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        for (const QString &candidate : {applicationName + QStringLiteral(".app"), applicationName}) {
            const QString path = QDir(folder).filePath(candidate);
            if (!QFileInfo::exists(QDir(path).filePath(QStringLiteral("Info.plist"))))
                continue;
            if (const auto info = RKAppInfo::initWithApplicationAtPath(path))
                return info->appVersion();
        }
    }
    return {};
}

QString CreateApplicationBundleIDFromPSN(qint64 pid)
{
    return platform::processExecutableName(pid);
}

QString PreferredLanguageIdentifier()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty() || languages.first().isEmpty())
        return {};
    // Language and script, without the region: "fr-FR" is "fr", "zh-Hans-CN" is "zh-Hans".
    const QStringList parts = languages.first().split(QLatin1Char('-'));
    if (parts.size() > 1 && parts.at(1).size() == 4)
        return parts.at(0) + QLatin1Char('-') + parts.at(1);
    return parts.at(0);
}

int AppType()
{
    return 0;
}

bool checkIsKextInstalled(const QString &bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return false;
    const std::shared_ptr<platform::audio::SoundServer> server = platform::audio::SoundServer::shared();
    if (!server)
        return false;
    const QString deviceName = bundleIdentifier.section(QLatin1Char('.'), -1);
    return server->sinkNamed(bundleIdentifier) || server->sinkNamed(deviceName);
}

bool isUIElementEnabled()
{
    return true;
}
