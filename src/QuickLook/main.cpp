#include "QuickLook/RKPreviewCommandLine.h"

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
    // No application object: a thumbnail reads and scales a picture, and the file managers start this
    // once per file; a preview's drawing makes the one it needs (RKPreviewModule).
    return RKPreviewCommandLine::run(arguments);
}
