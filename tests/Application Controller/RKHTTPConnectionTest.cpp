/*
 * Feeds upload bodies to an RKHTTPConnection in pieces and checks the answer's status, what the
 * handler was given and what stays in the folder. A body goes in through receive() and is closed
 * by finish(), whose argument says whether the body arrived whole. By the time finish() returns,
 * the handler from recordingInto has run for a good upload and copied what it needs into a
 * Delivery. The tests look at that copy, since the picture's file no longer exists by then.
 */
#include "Application Controller/RKHTTPConnection.h"
#include "support/LoopbackHttpClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <thread>

namespace {

// What the handler was given: the fields and the decoded file's bytes as they were when it ran.
struct Delivery {
    QVariantMap upload;
    QByteArray image;
    QFile::Permissions permissions;
    // Stays 0 when an upload is refused, which is how the failing cases prove that the handler was
    // not run.
    int calls = 0;
};

// The handler holds a reference, so the Delivery must live until its connection has finished.
RKHTTPConnection::Handler recordingInto(Delivery &delivery)
{
    return [&delivery](const QVariantMap &upload) {
        ++delivery.calls;
        delivery.upload = upload;
        QFile file(upload.value(QStringLiteral("image")).toString());
        // Read inside the call, as the file is removed after the handler returns.
        delivery.permissions = file.permissions();
        if (file.open(QIODevice::ReadOnly))
            delivery.image = file.readAll();
        return platform::HttpBodyReceiver::Answer{200, "OK"};
    };
}

// The body fed in pieces of the given size (0: whole).
platform::HttpBodyReceiver::Answer feed(RKHTTPConnection &connection, const QByteArray &body, qsizetype piece)
{
    // With a piece of 0 the single step is the whole body. An empty body skips the loop and goes
    // straight to finish(true).
    const qsizetype step = piece > 0 ? piece : body.size();
    bool accepted = true;
    // The last piece is cut to what remains: 100 bytes in steps of 17 end with 15 bytes at offset
    // 85. A refused piece ends the loop, and its false is passed on to finish().
    for (qsizetype at = 0; at < body.size() && accepted; at += step)
        accepted = connection.receive(body.constData() + at, size_t(std::min(step, body.size() - at)));
    return connection.finish(accepted);
}

} // namespace

TEST(RKHTTPConnectionTest, TheFieldsAndThePictureArriveWhateverPiecesTheBodyComesIn)
{
    QTemporaryDir folder;
    const QByteArray png = testsupport::pngOfColour(0xff3366);
    const QByteArray body = testsupport::extensionBody({{"filename", "page shot.png"},
                                                        {"pageTitle", "A page"},
                                                        {"imageUrl", "https://example.org/a?b=c"},
                                                        {"metaDesc", "first"},
                                                        {"metaDesc", "second"}},
                                                       png);
    // Whole, a byte at a time (every separator and the prefix straddle pieces), and odd sizes.
    for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(17), qsizetype(4096)}) {
        // Fresh for each piece size, so the count must be exactly 1 and no value can be left over
        // from the round before.
        Delivery delivery;
        RKHTTPConnection connection(folder.path(), recordingInto(delivery));
        const auto answer = feed(connection, body, piece);
        EXPECT_EQ(answer.status, 200) << piece << " " << answer.body.data();
        ASSERT_EQ(delivery.calls, 1) << piece;
        EXPECT_EQ(delivery.image, png) << piece;
        EXPECT_EQ(delivery.upload.value("filename").toString(), QStringLiteral("page shot.png"));
        EXPECT_EQ(delivery.upload.value("pageTitle").toString(), QStringLiteral("A page"));
        // A value ends at its second "="; the later of two fields of one name stays.
        EXPECT_EQ(delivery.upload.value("imageUrl").toString(), QStringLiteral("https://example.org/a?b"));
        EXPECT_EQ(delivery.upload.value("metaDesc").toString(), QStringLiteral("second"));
        // A file of this user's alone, in the private folder, gone once handed over.
        const QString image = delivery.upload.value("image").toString();
        EXPECT_TRUE(image.startsWith(folder.path() + u'/')) << image.toStdString();
        EXPECT_EQ(delivery.permissions &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        EXPECT_FALSE(QFileInfo::exists(image));
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(RKHTTPConnectionTest, UploadsThatCannotBeADocumentAre400AndLeaveNothing)
{
    QTemporaryDir folder;
    const QByteArray png = testsupport::pngOfColour(0x33ff66);
    // A well-formed head with its closing separator, so the cases built on it can fail only by the
    // picture data that follows.
    const QByteArray name = "filename=a.png&&brightfold&&";
    // Base64 that ends in padding: nothing may follow it.
    QByteArray padded = png;
    // Base64 pads only lengths that are no multiple of three: 300 bytes encode without "=", 301
    // end in "==".
    if (padded.size() % 3 == 0)
        padded.append('\0');
    struct Case {
        const char *what;
        QByteArray body;
    };
    // Chopping one character leaves a Base64 length that is no multiple of four. The GIF text
    // decodes well but is no PNG, and the last head passes the size limit before any separator
    // comes.
    const Case cases[] = {
        {"no picture", "filename=a.png&&brightfold&&pageTitle=t"},
        {"no name", testsupport::extensionBody({{"pageTitle", "t"}}, png)},
        {"not Base64", name + "data:image/png;base64,iVBORw0K!!!!"},
        {"Base64 cut in a group", name + "data:image/png;base64," + png.toBase64().chopped(1)},
        {"text after the end", name + "data:image/png;base64," + padded.toBase64() + "QUJD"},
        {"not a PNG", testsupport::extensionBody({{"filename", "a.png"}}, QByteArray("GIF89a and more"))},
        {"fields without end", "filename=" + QByteArray(RKHTTPConnection::kMaximumHead + 10, 'x')},
    };
    for (const Case &c : cases) {
        Delivery delivery;
        RKHTTPConnection connection(folder.path(), recordingInto(delivery));
        EXPECT_EQ(feed(connection, c.body, 1000).status, 400) << c.what;
        EXPECT_EQ(delivery.calls, 0) << c.what;
        // Also covers the cases in which part of the picture had decoded before the error showed.
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << c.what;
    }
    // Cut off by the connection.
    Delivery delivery;
    RKHTTPConnection connection(folder.path(), recordingInto(delivery));
    const QByteArray body = testsupport::extensionBody({{"filename", "a.png"}}, png);
    // The first half must be accepted, so that the 400 below comes from finish(false) and not from
    // the data.
    ASSERT_TRUE(connection.receive(body.constData(), size_t(body.size() / 2)));
    EXPECT_EQ(connection.finish(false).status, 400);
    EXPECT_EQ(delivery.calls, 0);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(RKHTTPConnectionTest, TwoUploadsAtOnceOfOneNameMakeTwoWholeIndependentPictures)
{
    QTemporaryDir folder;
    const QByteArray red = testsupport::pngOfColour(0xff0000, 300, 200),
                     blue = testsupport::pngOfColour(0x0000ff, 200, 300);
    Delivery first, second;
    RKHTTPConnection a(folder.path(), recordingInto(first)), b(folder.path(), recordingInto(second));
    const QByteArray bodyA = testsupport::extensionBody({{"filename", "same.png"}}, red);
    const QByteArray bodyB = testsupport::extensionBody({{"filename", "same.png"}}, blue);
    // Interleaved piece by piece.
    for (qsizetype at = 0; at < std::max(bodyA.size(), bodyB.size()); at += 64) {
        // The bodies may differ in length; once the shorter is used up, the longer goes on alone.
        if (at < bodyA.size()) {
            ASSERT_TRUE(
                a.receive(bodyA.constData() + at, size_t(std::min<qsizetype>(64, bodyA.size() - at))));
        }
        if (at < bodyB.size()) {
            ASSERT_TRUE(
                b.receive(bodyB.constData() + at, size_t(std::min<qsizetype>(64, bodyB.size() - at))));
        }
    }
    EXPECT_EQ(a.finish(true).status, 200);
    EXPECT_EQ(b.finish(true).status, 200);
    EXPECT_EQ(first.image, red);
    EXPECT_EQ(second.image, blue);
    // Same folder and same file name, yet each upload must get a path of its own, or one picture
    // would overwrite the other.
    EXPECT_NE(first.upload.value("image"), second.upload.value("image"));
}
