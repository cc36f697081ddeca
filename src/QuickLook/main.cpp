#include "QuickLook/RKPreviewCommandLine.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <csignal>
#include <unistd.h>

namespace {

// However a package is made, a request ends: past this the program stops, having written nothing.
constexpr unsigned kLongestRequestSeconds = 10;

extern "C" void requestTookTooLong(int)
{
    static const char message[] = "QuickLookPreview: the request took too long and was stopped\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(RKPreviewCommandLine::TimedOut);
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGALRM, requestTookTooLong);
    ::alarm(kLongestRequestSeconds);
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("ravik.*.info=false\nravik.*.debug=false"));
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    // A thumbnail reads and scales a picture: it needs no application object, and the file managers
    // start this once per file.
    if (!RKPreviewCommandLine::asksForPreview(arguments))
        return RKPreviewCommandLine::run(arguments);
    // No window and no screen: the file managers run this without a display, and every drawing takes
    // the plain-resolution path whatever the desktop's screens are.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QGuiApplication application(argc, argv);
    return RKPreviewCommandLine::run(arguments);
}
