#pragma once

// An HTTP server of a test's own on 127.0.0.1 and a free port, serving on a thread of its own: the base of
// the online services' stand-ins.

#include <httplib.h>

#include <QString>

#include <mutex>
#include <thread>

namespace testsupport {

class LoopbackHttpServer {
public:
    LoopbackHttpServer() = default;
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;
    virtual ~LoopbackHttpServer() { stop(); }

    bool start()
    {
        mPort = mServer.bind_to_any_port("127.0.0.1");
        if (mPort <= 0)
            return false;
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running())
            std::this_thread::yield();
        return true;
    }
    void stop()
    {
        mServer.stop();
        if (mThread.joinable())
            mThread.join();
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(mPort); }

protected:
    // A copy of what the serving thread keeps, taken under the stand-in's lock.
    template <class T> T copyOf(const T &kept) const
    {
        std::lock_guard lock(mKeptMutex);
        return kept;
    }

    httplib::Server mServer;
    mutable std::mutex mKeptMutex;

private:
    std::thread mThread;
    int mPort = 0;
};

} // namespace testsupport
