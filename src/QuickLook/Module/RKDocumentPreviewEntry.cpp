// The document preview module's one entry point, which the preview generator looks up by name when a
// preview, or the thumbnail of a picture that is no PNG, is asked for.
#include "QuickLook/RKDocumentPreviewCommand.h"
#include "QuickLook/RKPreviewModule.h"

#include <QGuiApplication>

namespace {

// Drawing needs an application of Qt's graphics, which the program itself does not bring in. No window
// and no screen: the file managers run this without a display, and every drawing takes the
// plain-resolution path whatever the desktop's screens are.
int drawPreview(const QString &mode, const QString &package, const QString &output, std::FILE *out,
                std::FILE *err)
{
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        static int argc = 1;
        static char name[] = "QuickLookPreview";
        static char *argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    return RKDocumentPreviewCommand::run(mode, package, output, out, err);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const RKPreviewModule::Entries *ravikDocumentPreviewModule()
{
    static const RKPreviewModule::Entries entries{&drawPreview, &RKDocumentPreviewCommand::thumbnail};
    return &entries;
}
