// Documents dragged out of the grid onto a file manager that asks the program to write the file where the
// drop landed (X's direct save), with the real main application on an X server of the test's own.
#include "Application Controller/RavikLibraryFixture.h"
#include "support/KeyboardPresser.h"
#include "support/UserInput.h"

#include <QCoreApplication>

#include <QSysInfo>
#include <QUrl>

#include <cstdio>
#include <cstring>

using namespace ravikprogram;

namespace {

// The file manager's stand-in, in a process of its own, written from the protocols alone (drag and drop,
// and direct save on top of it): a purple window that takes a drag offering direct save, writes the
// address of the file it wants into the source window's name for it and asks for the answer. It prints
// what it meets, one line each: "named <name>", "answer <S|F|E>", and "no direct save" for a drag
// without it.
constexpr QRgb kStandInPurple = 0x6040c0;
const QRect kStandInRect(1126, 150, 150, 450);

xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

QByteArray propertyOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr);
    QByteArray value;
    if (reply && reply->format == 8)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

QList<xcb_atom_t> atomsOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    QList<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            atoms.append(values[i]);
    }
    free(reply);
    return atoms;
}

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

int runDirectSaveStandIn()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {kStandInPurple, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(kStandInRect.x()),
                      int16_t(kStandInRect.y()), uint16_t(kStandInRect.width()),
                      uint16_t(kStandInRect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const xcb_atom_t aware = atomNamed(c, "XdndAware"), enter = atomNamed(c, "XdndEnter");
    const xcb_atom_t position = atomNamed(c, "XdndPosition"), status = atomNamed(c, "XdndStatus");
    const xcb_atom_t drop = atomNamed(c, "XdndDrop"), finished = atomNamed(c, "XdndFinished");
    const xcb_atom_t typeList = atomNamed(c, "XdndTypeList"), selection = atomNamed(c, "XdndSelection");
    const xcb_atom_t copy = atomNamed(c, "XdndActionCopy"), directSave = atomNamed(c, "XdndDirectSave0");
    const xcb_atom_t textPlain = atomNamed(c, "text/plain");
    const uint32_t version = 5;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, aware, XCB_ATOM_ATOM, 32, 1, &version);
    const QByteArray title = "Direct save stand-in";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.constData());
    // Where it asked to be, not where the window manager would choose (position and size given by the
    // user).
    uint32_t hints[18] = {1 | 2, uint32_t(kStandInRect.x()), uint32_t(kStandInRect.y()),
                          uint32_t(kStandInRect.width()), uint32_t(kStandInRect.height())};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    xcb_map_window(c, window);
    xcb_flush(c);

    const QString folder = qEnvironmentVariable("STAND_IN_FOLDER");
    xcb_window_t source = XCB_NONE;
    bool offersDirectSave = false;
    const auto send = [&](xcb_window_t to, xcb_atom_t type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = type;
        int i = 0;
        for (const uint32_t value : data)
            message.data.data32[i++] = value;
        xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(c);
    };
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            const uint32_t *data = message->data.data32;
            if (message->type == enter) {
                source = data[0];
                QList<xcb_atom_t> types{data[2], data[3], data[4]};
                if (data[1] & 1)
                    types = atomsOf(c, source, typeList);
                offersDirectSave = types.contains(directSave);
            } else if (message->type == position) {
                // Anywhere in the window, as a copy.
                send(data[0], status, {window, 1, 0, 0, copy});
            } else if (message->type == drop && !offersDirectSave) {
                say("no direct save");
                send(data[0], finished, {window, 0, xcb_atom_t(XCB_ATOM_NONE)});
            } else if (message->type == drop) {
                // The file's name from the source window, and where this folder wants it in its place.
                const QByteArray name = propertyOf(c, source, directSave);
                say("named " + name);
                QUrl address = QUrl::fromLocalFile(QDir(folder).filePath(QFile::decodeName(name)));
                address.setHost(QSysInfo::machineHostName());
                const QByteArray uri = address.toEncoded();
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, directSave, textPlain, 8,
                                    uint32_t(uri.size()), uri.constData());
                xcb_convert_selection(c, window, selection, directSave, directSave, data[2]);
                xcb_flush(c);
                QByteArray answer = "none";
                while (xcb_generic_event_t *reply = xcb_wait_for_event(c)) {
                    const bool notified = (reply->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                    if (notified &&
                        reinterpret_cast<xcb_selection_notify_event_t *>(reply)->property != XCB_NONE)
                        answer = propertyOf(c, window, directSave);
                    free(reply);
                    if (notified)
                        break;
                }
                say("answer " + answer);
                send(source, finished,
                     {window, answer == "S" ? 1u : 0u, answer == "S" ? copy : xcb_atom_t(XCB_ATOM_NONE)});
            }
        }
        free(event);
    }
    return 0;
}

const bool kDirectSaveStandInRegistered =
    testsupport::registerChildProcess(QStringLiteral("direct-save-stand-in"), runDirectSaveStandIn);

class RavikPromisedFiles : public RavikLibraryBrowser {
protected:
    // The stand-in's process, what it has said so far, and where it lies on the screen once shown.
    struct StandIn {
        QProcess *process = nullptr;
        QByteArray said;
        QRect frame;
        // The value of the last line that starts so, once one has come since the given count of them.
        QByteArray lineAfter(const char *start, int seen)
        {
            said += process->readAllStandardOutput();
            QList<QByteArray> values;
            for (const QByteArray &line : said.split('\n'))
                if (line.startsWith(start))
                    values.append(line.mid(qsizetype(std::strlen(start))));
            return values.size() > seen ? values.at(seen) : QByteArray();
        }
    };

    void showStandIn(const QString &folder, StandIn &standIn)
    {
        QProcessEnvironment environment = mEnvironment;
        environment.insert(QStringLiteral("STAND_IN_FOLDER"), folder);
        standIn.process = start(QCoreApplication::applicationFilePath(),
                                testsupport::childProcessArguments(QStringLiteral("direct-save-stand-in")),
                                environment, QProcess::SeparateChannels);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                const QImage screen = screenImage();
                QRect found;
                for (int y = 0; y < screen.height(); y += kStep)
                    for (int x = 0; x < screen.width(); x += kStep)
                        if ((screen.pixel(x, y) & 0xffffff) == kStandInPurple)
                            found |= QRect(x, y, 1, 1);
                standIn.frame = found.width() > 60 && found.height() > 100 ? found : QRect();
                return !standIn.frame.isEmpty();
            },
            30000))
            << standIn.process->readAllStandardError().data();
    }
};

} // namespace

// The red document's cell dropped on the stand-in: the program writes the picture where the stand-in asked
// and answers that it did. Dropped again, the file is there already: the person is asked, and Replace
// writes it anew. Onto a folder that cannot be written, nothing is written, the answer says the
// person was told, and the alert tells it.
TEST_F(RavikPromisedFiles, ADocumentDroppedOnAFileManagerThatAsksForTheFileIsWrittenWhereItAsks)
{
    ASSERT_TRUE(kDirectSaveStandInRegistered);
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    const QString folder = path("home") + QStringLiteral("/Desktop folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    QByteArray log;
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000).toStdString(); };
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar();
    StandIn standIn;
    ASSERT_NO_FATAL_FAILURE(showStandIn(folder, standIn));

    const QRgb red = kColours.first();
    testsupport::dragPointer(*mServer, seen(red).browserCentre, standIn.frame.center());
    QByteArray answer;
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !(answer = standIn.lineAfter("answer ", 0)).isEmpty(); }, 30000))
        << standIn.said.data() << "\n"
        << logSoFar();
    EXPECT_EQ(answer, "S");
    const QString name = QString::fromUtf8(standIn.lineAfter("named ", 0));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".png"))) << name.toStdString();
    const QString written = QDir(folder).filePath(name);
    QImage picture(written);
    ASSERT_FALSE(picture.isNull()) << written.toStdString();
    EXPECT_EQ(picture.size(), QSize(320, 200));
    EXPECT_EQ(picture.pixel(160, 100) & 0xffffff, red);
    EXPECT_EQ(imagePackages().size(), 5);

    // Again, over a file of that name that is no longer the picture: asked first, then replaced.
    {
        QFile spoilt(written);
        ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate) && spoilt.write("old") == 3);
    }
    testsupport::dragPointer(*mServer, seen(red).browserCentre, standIn.frame.center());
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !(answer = standIn.lineAfter("answer ", 1)).isEmpty(); }, 30000))
        << standIn.said.data() << "\n"
        << logSoFar();
    EXPECT_EQ(answer, "S");
    const QString question = QStringLiteral("Replace the existing files?");
    // The question has the keys before Return goes to it.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return windowNamedIsShown(question) && activeWindowName() == question; }, 30000))
        << logSoFar();
    EXPECT_TRUE(QImage(written).isNull());
    constexpr uint32_t kReturnKey = 0xff0d;
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !QImage(written).isNull(); }, 30000)) << logSoFar();
    EXPECT_EQ(QImage(written).pixel(160, 100) & 0xffffff, red);
    EXPECT_FALSE(windowNamedIsShown(question));

    // A folder that cannot be written: one that went away while the drag ran (permissions would not stop
    // a test run as root).
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(" moved")));
    testsupport::dragPointer(*mServer, seen(red).browserCentre, standIn.frame.center());
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !(answer = standIn.lineAfter("answer ", 2)).isEmpty(); }, 30000))
        << standIn.said.data() << "\n"
        << logSoFar();
    EXPECT_EQ(answer, "E");
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return windowNamedIsShown(QStringLiteral("The files could not be saved there")); }, 30000))
        << logSoFar();
    EXPECT_FALSE(QFileInfo::exists(written));
}
