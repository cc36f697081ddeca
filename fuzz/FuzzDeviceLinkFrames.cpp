#include "FuzzSupport.h"

#include <QLoggingCategory>

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFPacketReciever.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

// The frames a peer sends after its opening line, read as they would arrive. No message may be delivered
// longer than its kind allows, a file is only ever created where its owner said (never over an existing
// one), and one that was not finished is gone when the stream ends.
namespace {

struct Owner : BFPacketRecieverDelegate {
    QString folder;
    int files = 0;
    QStringList finished;
    void didRecievePacket(const BFPacket &packet, BFPacketReciever *) override
    {
        fuzzsupport::check(quint64(packet.packetInformation().size()) <=
                           BFDeviceLink::maximumPayload(packet.packetType()));
    }
    void willInitiateDownloadingFile(BFPacketReciever *reciever) override
    {
        // Every other file has no place and must be dropped unwritten.
        if (++files % 2 == 1)
            reciever->setFileDownloadPath(QStringLiteral("%1/file-%2").arg(folder).arg(files));
    }
    void didFinishedDownloadingFileAtPath(const QString &path) override
    {
        fuzzsupport::check(path.startsWith(folder + u'/') && QFile::exists(path));
        finished.append(path);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::startApplication();
    // A line for every refused input would slow the run to a crawl.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ravik.*=false"));
        return true;
    }();
    (void)quiet;
    QTemporaryDir folder;
    QByteArray input = fuzzsupport::bytes(data, size);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    Owner owner;
    owner.folder = folder.path();
    {
        BFPacketReciever reciever(&buffer, QStringLiteral("Fuzz"));
        reciever.setDelegate(&owner);
        reciever.startRecievingData();
        QCoreApplication::processEvents();
    }
    // Only finished files remain.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files);
    fuzzsupport::check(left.size() == owner.finished.size());
    return 0;
}
