#pragma once

#include <QByteArray>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QImage;
class QWidget;

namespace testsupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Runs the Qt event loop until the predicate holds or the time runs out; answers the predicate. The
// time a test leaves when it names none is long: it is only ever spent on a failure, and a machine
// running the whole suite at once can hold a program up for seconds.
bool spinUntil(const std::function<bool()> &predicate, int timeoutMs = 20000);

// Runs the event loop until everything posted to the main thread before the call has run: the barrier
// after which a queued call that has not come will not come from what was done before it. Answers
// whether it got there.
bool runPostedEvents();

// The screen point of a point of the widget once the widget is laid out where it stays and is what lies
// under that point (a panel just shown moves its controls when its layout runs); none when that never
// comes.
std::optional<QPoint> settledPointOf(QWidget *widget, const std::function<QPoint(const QWidget &)> &where);

// The picture encoded as a file of the format names (PNG unless told).
QByteArray encodedImage(const QImage &image, const char *format = "PNG");
// A file of exactly these bytes, made or replaced; false when it cannot be written.
bool writeFileContents(const QString &path, const QByteArray &contents);

// Every file under the folder (hidden ones too) with a digest of its bytes: equal maps show that nothing
// in the tree was written, added or removed.
QMap<QString, QByteArray> fileDigests(const QString &folder);

// A second process that a test starts from its own program (a writer to kill halfway, a peer): registered
// under a name when the program starts, it runs instead of the tests when the program is started with
// childProcessArguments(name), and its answer is the exit code. It is no test, so it never shows as one.
bool registerChildProcess(const QString &name, std::function<int()> body);
QStringList childProcessArguments(const QString &name);
// Runs the child of that name as a Qt program on the X display (the xcb platform at scale 1) and waits for
// it; its exit code (-1 when it did not finish in the time) and everything it printed.
struct ChildOutcome {
    int exitCode = -1;
    QByteArray output;
};
ChildOutcome runChildProcessOnDisplay(const QString &name, const QString &displayName, int timeoutMs);
// The registered child run on an X server of its own with a window manager (keys go to the window the
// manager gives the focus); the test fails unless the child ends with 0, showing what it printed.
void runChildProcessOnScreen(const QString &name, int timeoutMs);
// For a child's failures: prints what went wrong (printf's form) on its output for the test to show, and
// answers the child's exit code for it, 1.
int childFailure(const char *format, ...) __attribute__((format(printf, 1, 2)));
// For the test main: the exit code of the child the arguments ask for; nothing when they ask for none.
std::optional<int> runChildProcessIfAsked(const QStringList &arguments);

class XvfbServer;

// A test program whose widgets must be real X windows (keyboard and pointer grabs, override-redirect
// windows) asks for it with a static initializer, `static const bool x = testsupport::requestQtOnXvfb();`:
// its QApplication then runs on the xcb platform on an Xvfb of the program's own, started before it.
bool requestQtOnXvfb();
bool qtOnXvfbRequested();
// The program's Xvfb once started (null otherwise); the test main starts and keeps it.
XvfbServer *qtXvfb();
void setQtXvfb(XvfbServer *server);

} // namespace testsupport
