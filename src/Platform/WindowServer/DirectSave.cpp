#include "Platform/WindowServer/DirectSave.h"

#include "Platform/WindowServer/WindowServerLogging.h"
#include "Platform/WindowServer/XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

namespace platform {

namespace {

xcb_connection_t *toolkitConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// The drag's source window, learnt from the receiver's first answer to the drag (which goes to that
// window), and the file's name put on it then: a receiver reads the name only once the drop has come,
// which the toolkit sends only after such an answer.
// Only the newest drag's object names its file: an older drag's data can outlive its drop for a while
// (until the receiver says it is done), and the source window is the same for every drag.
class DirectSave::SourceWindow : public QAbstractNativeEventFilter {
public:
    SourceWindow(xcb_connection_t *connection, QByteArray name)
        : mConnection(connection), mName(std::move(name))
    {
        mType = internAtom(connection, DirectSave::kType.toLatin1().constData());
        mTextPlain = internAtom(connection, "text/plain");
        mStatus = internAtom(connection, "XdndStatus");
        sNewest = this;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~SourceWindow() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (sNewest != this)
            return;
        sNewest = nullptr;
        if (mWindow) {
            xcb_delete_property(mConnection, mWindow, mType);
            xcb_flush(mConnection);
        }
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (mWindow || sNewest != this || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->type != mStatus || mStatus == XCB_ATOM_NONE)
            return false;
        mWindow = client->window;
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, mWindow, mType, mTextPlain, 8,
                            uint32_t(mName.size()), mName.constData());
        xcb_flush(mConnection);
        return false;
    }

    // What the receiver wrote in place of the name: the address of the file it wants.
    QByteArray address() const
    {
        if (!mWindow)
            return {};
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            mConnection,
            xcb_get_property(mConnection, 0, mWindow, mType, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384), nullptr));
        if (!reply || reply->format != 8)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

private:
    xcb_connection_t *mConnection;
    QByteArray mName;
    xcb_atom_t mType = XCB_ATOM_NONE;
    xcb_atom_t mTextPlain = XCB_ATOM_NONE;
    xcb_atom_t mStatus = XCB_ATOM_NONE;
    xcb_window_t mWindow = XCB_NONE;
    static inline SourceWindow *sNewest = nullptr;
};

DirectSave::DirectSave(const QString &fileName, Writer writer)
    : mFileName(fileName), mWriter(std::move(writer))
{
    if (xcb_connection_t *connection = toolkitConnection())
        mSource = std::make_unique<SourceWindow>(connection, QFile::encodeName(fileName));
}

DirectSave::~DirectSave() = default;

DirectSave::Place DirectSave::localPlace(const QByteArray &address)
{
    // Some receivers end the address with a NUL, and some leave blanks unencoded.
    QByteArray text = address.trimmed();
    while (text.endsWith('\0'))
        text.chop(1);
    const QUrl url = QUrl::fromEncoded(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = url.path(QUrl::FullyDecoded);
    const QFileInfo file(path);
    if (!file.isAbsolute() || file.fileName().isEmpty() || path.endsWith(u'/'))
        return {};
    return {QDir::cleanPath(file.absolutePath()), file.fileName()};
}

QByteArray DirectSave::answer()
{
    if (!mAnswer.isEmpty())
        return mAnswer;
    const QByteArray address = mSource ? mSource->address() : QByteArray();
    const Place place = localPlace(address);
    Result result = Result::Failed;
    if (place.folder.isEmpty())
        qCWarning(lcWindowServer) << "the drop asks for a file at an address not on this computer:"
                                  << address;
    else if (mWriter)
        result = mWriter(place.folder, place.fileName);
    mAnswer = result == Result::Saved ? "S" : result == Result::Told ? "E" : "F";
    return mAnswer;
}

} // namespace platform
