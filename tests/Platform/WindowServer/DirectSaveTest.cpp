// The addresses a file manager answers a drag's promise with: only a file on this computer is written.
#include "Platform/WindowServer/DirectSave.h"

#include <QSysInfo>
#include <gtest/gtest.h>

using platform::DirectSave;

TEST(DirectSave, AnAddressNamesAFileOnThisComputerOrNothing)
{
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        QByteArray address;
        const char *folder;
        const char *fileName;
    } cases[] = {
        {"file:///home/me/Desktop/Shot.png", "/home/me/Desktop", "Shot.png"},
        {"file://localhost/tmp/a/b.png", "/tmp/a", "b.png"},
        {"file://" + host + "/srv/x/Name with blanks.png", "/srv/x", "Name with blanks.png"},
        // Written encoded, as receivers do; some end it with a NUL or a line break.
        {"file:///tmp/Caf%C3%A9%20shot.png", "/tmp", "Café shot.png"},
        {QByteArray("file:///tmp/nul.png\0", 20), "/tmp", "nul.png"},
        {"file:///tmp/line.png\r\n", "/tmp", "line.png"},
        // A dot-dot stays inside the path it names, resolved as the receiver wrote it.
        {"file:///tmp/a/../b.png", "/tmp", "b.png"},
        // Another computer's file, another scheme, a folder, a relative path, nothing: not written.
        {"file://elsewhere.example/tmp/x.png", "", ""},
        {"smb://host/share/x.png", "", ""},
        {"http://localhost/x.png", "", ""},
        {"file:///tmp/folder/", "", ""},
        {"x.png", "", ""},
        {"", "", ""},
    };
    for (const auto &entry : cases) {
        const DirectSave::Place place = DirectSave::localPlace(entry.address);
        EXPECT_EQ(place.folder, QString::fromUtf8(entry.folder)) << entry.address.constData();
        EXPECT_EQ(place.fileName, QString::fromUtf8(entry.fileName)) << entry.address.constData();
    }
}
