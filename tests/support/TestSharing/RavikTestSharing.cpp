// A sharing plug-in for the tests: the site "RavikTestSite", whose uploads succeed for every item except one
// whose file name holds "refused" (or the text of RAVIK_TEST_SHARING_REFUSE). Each upload notes the file it
// was given (and whether it was there) in the file named by RAVIK_TEST_SHARING_LOG, so a test sees what the
// service would have received.
#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace {

class TestUpload : public RKRequest, public RKSiteRequest {
public:
    int64_t requestType() const override { return mType; }
    void setRequestType(int64_t type) override { mType = type; }

    void performRequest() override
    {
        RKRequest::performRequest();
        const QVariantMap info = requestInfo();
        const QString path = info.value(QStringLiteral("PublishImageUrl")).toString();
        const QString key = info.value(QStringLiteral("PublishDocument")).toString();
        const bool there = QFileInfo(path).isFile() && QFileInfo(path).size() > 0;
        const QByteArray logPath = qgetenv("RAVIK_TEST_SHARING_LOG");
        if (!logPath.isEmpty()) {
            QFile log(QString::fromLocal8Bit(logPath));
            if (log.open(QIODevice::Append))
                log.write(
                    (path + (there ? QStringLiteral(" present\n") : QStringLiteral(" missing\n"))).toUtf8());
        }
        const QByteArray refuse = qgetenv("RAVIK_TEST_SHARING_REFUSE");
        const QString refused = refuse.isEmpty() ? QStringLiteral("refused") : QString::fromLocal8Bit(refuse);
        if (!there || QFileInfo(path).fileName().contains(refused)) {
            requestFailedWithError(platform::Error::withDescription(
                QStringLiteral("RavikTestSite"), 42, QStringLiteral("Refused by the test service")));
            return;
        }
        requestCompletedWithInfo(
            {{QStringLiteral("PublishDocument"), key},
             {key, QStringLiteral("https://share.example/%1").arg(QFileInfo(path).fileName())}});
    }

private:
    int64_t mType = 0;
};

} // namespace

class RavikTestSharing : public QObject, public RKSiteInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RKSiteInterface_iid)
    Q_INTERFACES(RKSiteInterface)

public:
    QVariantMap getSiteInfo() override
    {
        return {{kPublishSiteId, QStringLiteral("RavikTestSite")},
                {kSiteName, QStringLiteral("Test Service")},
                {kSiteURL, QStringLiteral("RavikTestSite")},
                {QStringLiteral("ShareCode"), 100}};
    }
    bool isRequestThreadSafe(int64_t) override { return true; }
    RKRequestFactory classForRequest(int64_t type) override
    {
        if (type != kUploadRequest)
            return {};
        return [] { return std::make_shared<TestUpload>(); };
    }
};

#include "RavikTestSharing.moc"
