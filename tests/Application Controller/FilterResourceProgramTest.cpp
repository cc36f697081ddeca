// The program's resources without the filters' colour map, in the real main window on an X server of the
// test's own: the false colours leave the picture as it is, and the person is told once.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"
#include "UI/RKErrorPresenter.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

const QString kColourMap = QStringLiteral("colormap.tiff");

int falseColoursWithoutTheColourMap()
{
    RKErrorPresenter::install();
    EffectsWindow shown;
    if (const QString failure = shown.open(qRgb(60, 90, 120), 2001, "RKFilterPropertiesHandler");
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    // Making the previews finds the colour map missing: an alert over the window says so.
    const QPointer<QMessageBox> alert = shownQuestion(shown.window);
    if (!alert || alert->text() != platform::localized(QStringLiteral("Filter_Resource_Missing_Title")) ||
        !alert->informativeText().contains(kColourMap))
        return fail("no alert tells of the missing colour map (%s)",
                    alert ? qPrintable(alert->informativeText()) : "none");
    if (!answerShownQuestion(display, shown.window, QMessageBox::AcceptRole) ||
        !testsupport::spinUntil([&] { return !alert; }))
        return fail("the alert could not be closed");
    // The window gets the keys back, as a window manager gives them once the alert is gone (the previews
    // are dimmed and take no clicks while it is inactive); this X server has none.
    shown.window.activateWindow();
    if (!testsupport::spinUntil([&] { return shown.window.isActiveWindow(); }))
        return fail("the window did not become active again");

    // The false colours' preview and the picture with them chosen are the picture as it is, not blank.
    auto *matrix = shown.panel->findChild<RKMatrixPageView *>();
    QAbstractButton *falseColours = matrix ? matrix->cell(1, 1) : nullptr;
    const QRgb picture = qRgb(60, 90, 120);
    if (!falseColours || !testsupport::spinUntil([&] { return previewColour(*falseColours) == picture; }))
        return fail("the false colours' preview is not the picture (%08x)",
                    falseColours ? previewColour(*falseColours) : 0);
    if (!clickCentreOf(display, falseColours) ||
        !testsupport::spinUntil([&] { return falseColours->isChecked(); }))
        return fail("the click on the false colours' cell did not choose them");
    const QImage withFilter = shown.document->getImageWithType(RKImageDocument::kRenderWithCanvas);
    if (withFilter.isNull() || withFilter.pixel(200, 150) != picture)
        return fail("with the false colours chosen the picture is %08x",
                    withFilter.isNull() ? 0 : withFilter.pixel(200, 150));
    // Told once: choosing the filter asks nothing more.
    QCoreApplication::processEvents();
    for (QMessageBox *box : shown.window.findChildren<QMessageBox *>())
        if (box->isVisible())
            return fail("a second alert came: %s", qPrintable(box->informativeText()));
    std::printf("the false colours left the picture and the missing colour map was told once\n");
    return 0;
}

const bool kRegistered = testsupport::registerChildProcess(QStringLiteral("filter-without-colour-map"),
                                                           falseColoursWithoutTheColourMap);

// The resources folder the child reads, for the time of the test.
class ResourcesFolder {
public:
    explicit ResourcesFolder(const QString &path) : mBefore(qgetenv("RAVIK_RESOURCES_DIR"))
    {
        qputenv("RAVIK_RESOURCES_DIR", path.toUtf8());
    }
    ~ResourcesFolder() { qputenv("RAVIK_RESOURCES_DIR", mBefore); }

private:
    QByteArray mBefore;
};

} // namespace

TEST(FilterMainWindow, WithoutTheColourMapTheFalseColoursLeaveThePictureAndThePersonIsToldOnce)
{
    ASSERT_TRUE(kRegistered);
    // The program's resources but the colour map, each a link to the real one.
    QTemporaryDir folder;
    const QDir resources(platform::Bundle::mainBundle().resourcePath());
    ASSERT_TRUE(resources.exists(kColourMap));
    for (const QFileInfo &entry : resources.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != kColourMap) {
            ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), folder.filePath(entry.fileName())));
        }
    }
    const ResourcesFolder shownToTheChild(folder.path());
    runChildOnXvfb(QStringLiteral("filter-without-colour-map"));
}
