#pragma once

// What the tests of a sharing plug-in's requests share: the service's keys and its stand-in's address
// where the plug-in finds them, and a request run to its end in the test's thread.
#include "NetworkInteraction/RKRequest.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QVariantMap>

#include <memory>

namespace testsupport {

// The site's keys in the person's own keys file under the home folder given, and its calls sent to the
// stand-in at the address.
inline bool serveSiteFromStandIn(const QString &home, const QString &site, const QString &address,
                                 const QVariantMap &keys)
{
    const QString config = home + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv(("RAVIK_SERVICE_ENDPOINT_" + site).toUtf8().constData(), address.toUtf8());
    return QDir().mkpath(config + QStringLiteral("/ravik")) &&
           platform::PropertyList::writeFile(QVariantMap{{site, keys}},
                                             config + QStringLiteral("/ravik/ServiceKeys.plist"));
}

struct RequestOutcome : RKRequestDelegate {
    bool ended = false;
    bool failed = false;
    QVariantMap info;
    platform::Error error;
    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &) override
    {
        ended = true;
        info = callback.successInfo;
    }
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &) override
    {
        ended = failed = true;
        error = callback.error;
    }
    void didCancelRequest(RKRequest &) override { ended = true; }
};

// The request of that class and type, with that information, started and run to its end.
template <class Request> RequestOutcome runRequest(int64_t type, const QVariantMap &info)
{
    auto outcome = std::make_shared<RequestOutcome>();
    auto request = std::make_shared<Request>();
    request->setRequestType(type);
    request->setRequestInfo(info);
    request->setDelegate(outcome);
    request->performRequest();
    EXPECT_TRUE(testsupport::spinUntil([&] { return outcome->ended; }, 30000));
    return *outcome;
}

// A file of those bytes under that name in the folder; its path.
inline QString writeFileOf(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + u'/' + name;
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

// A small red picture, as a PNG file holds it.
inline QByteArray smallRedPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace testsupport
