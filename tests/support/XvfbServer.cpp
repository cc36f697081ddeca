/*
 * Runs an Xvfb server for a test and plays the user on it: it creates and moves windows, sends
 * pointer and key input, takes grabs and sets monitors. start() launches the server, learns the
 * display number through a pipe and opens the one XCB connection that the window and input methods
 * share; run() and the window manager are separate processes pointed at the same display. XCB
 * buffers requests, so methods that change windows or send input end in sync(), which waits until
 * the server has handled them. The destructor ends the processes in the reverse order of their
 * start.
 */
#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The process's own environment, which POSIX leaves to the program to declare; spawn() copies it
// for the child.
extern char **environ;

namespace testsupport {

namespace {

// Descriptors without close-on-exec (the -displayfd pipe) are inherited.
int spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &extraEnvironment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error are thrown away, so its messages don't mix with the
    // test's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers lead into the caller's strings, which stay alive until the child has been
    // started; the list must end with a null pointer.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        // The DISPLAY of the surrounding session is left out, so a child reaches only the display
        // its caller names and never finds two entries.
        if (strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    }
    for (const std::string &entry : extraEnvironment)
        environment.push_back(entry);
    // Pointers are taken only now that the list is complete: adding a string could move the others
    // and leave earlier pointers dangling.
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The program is searched for in PATH. Failure comes back as an error number in the result,
    // not through errno.
    const int result = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Asks the process to end and gives it 200 rounds of 10 ms, about two seconds, before killing it.
// Waiting for it also keeps it from staying behind as a zombie. The pid becomes -1, so a second
// call does nothing and can't hit a stranger's process that got the number later.
void stop(int &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        // WNOHANG makes this answer 0 at once while the process still runs.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        QThread::msleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A round trip to the server, which creates the atom if the name is new. XCB_ATOM_NONE means that
// no reply came.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Finds a true-colour visual of depth 32, whose pixels have room for an alpha byte beside the
// colours. 0 means the screen has none, and createWindow() then gives up.
xcb_visualid_t argbVisual(const xcb_screen_t *screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return visuals.data->visual_id;
        }
    }
    return 0;
}

// Whether the window manager answers a request within the time: asked for the frame a window would get
// (_NET_REQUEST_FRAME_EXTENTS), it sets the window's _NET_FRAME_EXTENTS from its event loop, which it
// enters only once it has taken over the windows already on the screen.
bool servesRequests(xcb_connection_t *c, int timeoutMs)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // A helper window to ask about; it is never mapped, so it does not appear on the screen.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t request = {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    bool answered = false;
    QElapsedTimer timer;
    timer.start();
    while (!answered && timer.elapsed() < timeoutMs) {
        // Asked again until it answers: a request sent before it listens on the root window reaches nobody.
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
        // The request may still be in XCB's buffer during this pause; asking for the property
        // below sends it at the latest, and a later round sees the answer.
        QThread::msleep(5);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        // The answer is four 32-bit numbers, one for each side of the frame, hence 16 bytes.
        answered = reply && xcb_get_property_value_length(reply) >= 16;
        free(reply);
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return answered;
}

} // namespace

// A picture that can be computed again for any point, so a copy of the screen can be checked pixel
// by pixel. Each channel wraps at 256. Example: x = 10, y = 20, seed = 1 gives red 70 + 50 = 120,
// green 100 + 90 = 190 and blue 30 + 30 = 60.
QRgb patternPixel(int x, int y, int seed)
{
    return qRgb((x * 7 + seed * 50) & 0xff, (y * 5 + seed * 90) & 0xff, ((x ^ y) + seed * 30) & 0xff);
}

std::unique_ptr<XvfbServer> XvfbServer::start(const Options &options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return nullptr;
    // Only the write end is for the server; the read end stays with this process.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> arguments{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
        std::to_string(options.size.width()) + "x" + std::to_string(options.size.height()) + "x24",
        // Without -noreset the server forgets monitors set by a client that
        // has gone, as soon as no client is left.
        "-noreset", "-nolisten", "tcp", "+extension", "RANDR", "+extension", "Composite", "+extension",
        "XFIXES", "+extension", "XTEST", options.sharedMemory ? "+extension" : "-extension", "MIT-SHM"};
    // From here on the object owns the process, so each early return below stops it through the
    // destructor.
    std::unique_ptr<XvfbServer> server(new XvfbServer);
    server->mServerPid = spawn(arguments, {});
    // Our copy of the write end has to go: while it is open, the read below would never see the
    // end of the pipe if the server exits without writing.
    close(fds[1]);
    if (server->mServerPid <= 0) {
        close(fds[0]);
        return nullptr;
    }
    std::string number;
    char ch = 0;
    // Xvfb picks a free display number and writes it with a newline once it accepts connections,
    // so this read is also the wait for the server to be ready.
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        number.push_back(ch);
    close(fds[0]);
    // The pipe ended without a number, so the server did not come up.
    if (number.empty())
        return nullptr;
    server->mDisplayName = QStringLiteral(":") + QString::fromStdString(number);
    server->mConnection = xcb_connect(server->mDisplayName.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(server->mConnection))
        return nullptr;
    return server;
}

XvfbServer::~XvfbServer()
{
    // The window manager goes first, while its display still exists; then our connection, and the
    // server last.
    stop(mWindowManagerPid);
    if (mConnection)
        xcb_disconnect(mConnection);
    stop(mServerPid);
}

bool XvfbServer::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), mDisplayName);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // False when the program could not be started as well as when it runs longer than 20 seconds;
    // in the latter case the QProcess destructor kills it.
    if (!process.waitForFinished(20000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool XvfbServer::setMonitors(const QList<Monitor> &monitors) const
{
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const Monitor &monitor = monitors.at(i);
        // xrandr wants pixels and millimetres for each side, and a quarter of the pixels serves as
        // the millimetres. 1920 x 1080 at (1920, 0) becomes "1920/480x1080/270+1920+0".
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(monitor.rect.width())
                                     .arg(monitor.rect.width() / 4)
                                     .arg(monitor.rect.height())
                                     .arg(monitor.rect.height() / 4)
                                     .arg(monitor.rect.x())
                                     .arg(monitor.rect.y());
        // A leading "*" makes the monitor the primary one for xrandr.
        const QString name = (monitor.primary ? QStringLiteral("*") : QString()) + monitor.name;
        // The first monitor takes the output named "screen" and the others are set up without an
        // output. A failure stops the loop, and monitors set before it remain.
        if (!run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), name, geometry,
                                            i == 0 ? QStringLiteral("screen") : QStringLiteral("none")}))
            return false;
    }
    return true;
}

bool XvfbServer::startWindowManager()
{
    // Without session management, since there is no session to join on this display.
    mWindowManagerPid = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + mDisplayName.toStdString()});
    if (mWindowManagerPid <= 0)
        return false;
    // Managed once it owns the window-manager selection and has announced itself; touching the root
    // window's redirection ourselves would make it think another manager runs.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
    // By convention the window manager of screen 0 owns the selection WM_S0.
    const xcb_atom_t selection = internAtom(mConnection, "WM_S0");
    const xcb_atom_t check = internAtom(mConnection, "_NET_SUPPORTING_WM_CHECK");
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            mConnection, xcb_get_selection_owner(mConnection, selection), nullptr);
        xcb_get_property_reply_t *announced = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // Both signs are needed: an owner of the selection, and a window id (four bytes) in the
        // root's property.
        const bool managed =
            owner && owner->owner && announced && xcb_get_property_value_length(announced) >= 4;
        free(owner);
        free(announced);
        // Both waits share ten seconds: if the manager shows up after 300 ms, about 9700 ms are
        // left for its first answer.
        if (managed)
            return servesRequests(mConnection, 10000 - int(timer.elapsed()));
        QThread::msleep(20);
    }
    return false;
}

// Creates a window that shows the given picture without a program drawing it: the picture is its
// background, which the server paints by itself. Answers the window's id, or 0 if an ARGB window
// is wanted and there is no visual for it.
uint32_t XvfbServer::createWindow(const Window &window)
{
    xcb_connection_t *c = mConnection;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint8_t depth = window.argb ? 32 : 24;
    xcb_visualid_t visual = window.argb ? argbVisual(screen) : screen->root_visual;
    if (!visual)
        return 0;
    xcb_colormap_t colormap = screen->default_colormap;
    // A colormap belongs to one visual, and the server refuses a window whose colormap is of
    // another, so the default one won't do here.
    if (window.argb) {
        colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    }
    const int width = window.rect.width();
    const int height = window.rect.height();

    // The picture, as the window's background pixmap.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, screen->root, uint16_t(width), uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // The picture goes over in strips of about 65536 pixels, as a single X request has a limited
    // length. At width 1000 a strip has 65 rows, so 200 rows go as 65, 65, 65 and 5. The inner
    // max() avoids a division by zero, and the outer one sends very wide pictures row by row.
    const int rowsPerRequest = std::max(1, 65536 / std::max(1, width));
    std::vector<uint32_t> rows;
    for (int top = 0; top < height; top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, height - top);
        rows.resize(size_t(count) * size_t(width));
        for (int y = 0; y < count; ++y) {
            for (int x = 0; x < width; ++x)
                rows[size_t(y) * size_t(width) + size_t(x)] = window.pixel(x, top + y);
        }
        // Each pixel takes four bytes at depth 24 as well as 32, so the rows follow each other
        // without padding.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), uint16_t(count), 0,
                      int16_t(top), 0, depth, uint32_t(rows.size() * 4),
                      reinterpret_cast<const uint8_t *>(rows.data()));
    }
    xcb_free_gc(c, gc);

    const xcb_window_t id = xcb_generate_id(c);
    // The border pixel is set although the border has no width: a window whose depth differs from
    // its parent's can't take over the parent's border, and the server would refuse it.
    const uint32_t mask =
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP;
    // The server reads the values in the order of their mask bits, from the lowest up, so this
    // order must not change.
    const uint32_t values[] = {pixmap, 0, window.overrideRedirect ? 1u : 0u, colormap};
    xcb_create_window(c, depth, id, screen->root, int16_t(window.rect.x()), int16_t(window.rect.y()),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask,
                      values);
    // This gives up only our name for the pixmap; the server keeps the picture as long as the
    // window uses it.
    xcb_free_pixmap(c, pixmap);

    if (!window.title.isEmpty()) {
        const QByteArray title = window.title.toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_NAME"),
                            internAtom(c, "UTF8_STRING"), 8, uint32_t(title.size()), title.constData());
    }
    if (!window.wmClass.isEmpty()) {
        // The instance is the class in lower case: "Demo" is stored as "demo\0Demo\0", the form in
        // which shownWindows() takes it apart.
        const QByteArray wmClass = window.wmClass.toLower().toUtf8() + '\0' + window.wmClass.toUtf8() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
    }
    if (!window.windowType.isEmpty()) {
        // The type is given as the name of an atom, such as _NET_WM_WINDOW_TYPE_DOCK, and stored
        // as that atom's number.
        const xcb_atom_t type = internAtom(c, window.windowType.toLatin1().constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &type);
    }
    // The position is the user's, so a window manager keeps it.
    uint32_t hints[18] = {};
    // The property has 18 fields of 32 bits; those without a flag here stay zero and are ignored.
    hints[0] = 1 | 2; // USPosition | USSize
    hints[1] = uint32_t(window.rect.x());
    hints[2] = uint32_t(window.rect.y());
    hints[3] = uint32_t(width);
    hints[4] = uint32_t(height);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
    // Mapped only after the properties are set, because a window manager reads them when it takes
    // the window over.
    xcb_map_window(c, id);
    xcb_clear_area(c, 0, id, 0, 0, 0, 0);

    QElapsedTimer timer;
    timer.start();
    // With a window manager the map request goes to it first, so the window appears some time
    // later. After five seconds the id is answered whether or not the window is viewable.
    while (timer.elapsed() < 5000) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (viewable)
            break;
        QThread::msleep(5);
    }
    // Clearing paints the background but has no effect on a window that isn't viewable, so it is
    // repeated after the wait. Sizes of 0 mean the whole window.
    xcb_clear_area(c, 0, id, 0, 0, 0, 0);
    sync();
    return id;
}

// Lists the direct children of the root from the bottom of the stack to the top. Under a window
// manager that puts frames around windows, these are the frames and not the programs' windows.
QList<std::pair<uint32_t, QRect>> XvfbServer::viewableTopLevelWindows() const
{
    QList<std::pair<uint32_t, QRect>> windows;
    xcb_connection_t *c = mConnection;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        // A window may be destroyed between the two queries; it has no geometry then and is left
        // out.
        if (geometry)
            windows.append({children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height)});
        free(geometry);
    }
    free(tree);
    return windows;
}

void XvfbServer::raiseWindow(uint32_t window)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(mConnection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

void XvfbServer::moveWindow(uint32_t window, QPoint topLeft)
{
    // Negative places survive the cast: the server reads the low 16 bits as a signed number, so
    // -10 arrives as -10.
    const uint32_t values[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_configure_window(mConnection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

void XvfbServer::destroyWindow(uint32_t window)
{
    xcb_destroy_window(mConnection, window);
    sync();
}

// Goes through the XTEST extension, so programs get it as motion of a real pointer; the detail 0
// makes the place absolute instead of a step.
void XvfbServer::movePointer(QPoint rootPoint)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    xcb_test_fake_input(mConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                        int16_t(rootPoint.x()), int16_t(rootPoint.y()), 0);
    sync();
}

// Sets the pointer's place by a core request instead of simulated device motion. With no source
// window named, it moves wherever the pointer was before.
void XvfbServer::warpPointer(QPoint rootPoint)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    xcb_warp_pointer(mConnection, XCB_NONE, screen->root, 0, 0, 0, 0, int16_t(rootPoint.x()),
                     int16_t(rootPoint.y()));
    sync();
}

// The button acts where the pointer is, so move it first. It stays down until a second call with
// press = false.
void XvfbServer::pressButton(int button, bool press)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    xcb_test_fake_input(mConnection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button),
                        XCB_CURRENT_TIME, screen->root, 0, 0, 0);
    sync();
}

// Takes an X keycode, not a character or key symbol. The key goes to whatever has the keyboard
// focus or grab and is held until it is released by another call.
void XvfbServer::pressKey(int keycode, bool press)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    xcb_test_fake_input(mConnection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, uint8_t(keycode),
                        XCB_CURRENT_TIME, screen->root, 0, 0, 0);
    sync();
}

// Takes the keys away from the other programs, as an open menu does. False when another client
// already holds them. The asynchronous modes let input go on being processed during the grab.
bool XvfbServer::grabKeyboard()
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    xcb_grab_keyboard_reply_t *reply =
        xcb_grab_keyboard_reply(mConnection,
                                xcb_grab_keyboard(mConnection, 0, screen->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return granted;
}

void XvfbServer::ungrabKeyboard()
{
    xcb_ungrab_keyboard(mConnection, XCB_CURRENT_TIME);
    sync();
}

// The event mask is 0, so no pointer events are reported to this connection, which doesn't read
// them; other clients go without them while the grab lasts.
bool XvfbServer::grabPointer()
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    xcb_grab_pointer_reply_t *reply =
        xcb_grab_pointer_reply(mConnection,
                               xcb_grab_pointer(mConnection, 0, screen->root, 0, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return granted;
}

void XvfbServer::ungrabPointer()
{
    xcb_ungrab_pointer(mConnection, XCB_CURRENT_TIME);
    sync();
}

// The server handles a connection's requests in order, so the reply to this harmless question
// shows that everything sent before it is done. It says nothing about whether other programs have
// dealt with the events that resulted.
void XvfbServer::sync()
{
    free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
}

} // namespace testsupport
