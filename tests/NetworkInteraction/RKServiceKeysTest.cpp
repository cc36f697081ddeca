#include "NetworkInteraction/RKServiceKeys.h"
#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

class ServiceKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.isValid());
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", mHome.path().toUtf8());
        // The keys file lies in this folder, so it must exist before writeKeys is called.
        QDir().mkpath(mHome.path() + QStringLiteral("/ravik"));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", mOldConfig);
        qunsetenv("RAVIK_SERVICE_ENDPOINT_TestSite");
    }
    // Takes a map from each site to its own map of keys, which becomes the content of the file.
    void writeKeys(const QVariantMap &sites)
    {
        ASSERT_TRUE(platform::PropertyList::writeFile(sites, mHome.path() +
                                                                 QStringLiteral("/ravik/ServiceKeys.plist")));
    }

    QTemporaryDir mHome;
    QByteArray mOldConfig;
};

TEST_F(ServiceKeysTest, ThePersonsFileGivesTheSitesKeysAndASiteWithoutThemHasNone)
{
    writeKeys({{QStringLiteral("TestSite"), QVariantMap{{QStringLiteral("ClientId"), QStringLiteral("id-1")},
                                                        {QStringLiteral("ClientSecret"), QString()}}}});
    EXPECT_EQ(RKServiceKeys::keyForSite(QStringLiteral("TestSite"), QStringLiteral("ClientId")),
              QStringLiteral("id-1"));
    EXPECT_TRUE(RKServiceKeys::hasKeysForSite(QStringLiteral("TestSite"), {QStringLiteral("ClientId")}));
    // An empty value is no key.
    EXPECT_FALSE(RKServiceKeys::hasKeysForSite(QStringLiteral("TestSite"),
                                               {QStringLiteral("ClientId"), QStringLiteral("ClientSecret")}));
    EXPECT_TRUE(RKServiceKeys::keysForSite(QStringLiteral("OtherSite")).isEmpty());
}

TEST_F(ServiceKeysTest, AStandInTakesTheSitesRequestsOnlyOnLoopback)
{
    const QUrl real(QStringLiteral("https://www.example.com/upload/files?uploadType=resumable"));
    EXPECT_EQ(RKServiceKeys::serviceUrl(QStringLiteral("TestSite"), real), real);
    struct Case {
        const char *standIn;
        const char *expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4567", "http://127.0.0.1:4567/upload/files?uploadType=resumable"},
        {"http://localhost:80", "http://localhost:80/upload/files?uploadType=resumable"},
        {"http://192.0.2.7:4567", "https://www.example.com/upload/files?uploadType=resumable"},
        {"not an address", "https://www.example.com/upload/files?uploadType=resumable"},
    };
    for (const Case &c : cases) {
        qputenv("RAVIK_SERVICE_ENDPOINT_TestSite", c.standIn);
        EXPECT_EQ(RKServiceKeys::serviceUrl(QStringLiteral("TestSite"), real).toString(),
                  QString::fromLatin1(c.expected))
            << c.standIn;
    }
}

TEST_F(ServiceKeysTest, ASiteIsUsableOnlyWithEveryKeyItDeclaredAndTheReasonSaysWhatIsMissing)
{
    // Nothing here withdraws the declaration afterwards, so the name must stay one that no other
    // test relies on being undeclared.
    RKServiceKeys::setRequiredKeys(QStringLiteral("DeclaringSite"),
                                   {QStringLiteral("ClientId"), QStringLiteral("ClientSecret")});
    struct Case {
        const char *name;
        QVariantMap keys;
        bool usable;
    };
    // A value of blanks alone counts as missing, just as an absent one does.
    const Case cases[] = {
        {"no keys", {}, false},
        {"one key blank",
         {{QStringLiteral("ClientId"), QStringLiteral("id")},
          {QStringLiteral("ClientSecret"), QStringLiteral("  ")}},
         false},
        {"both keys",
         {{QStringLiteral("ClientId"), QStringLiteral("id")},
          {QStringLiteral("ClientSecret"), QStringLiteral("s3")}},
         true},
    };
    for (const Case &c : cases) {
        writeKeys({{QStringLiteral("DeclaringSite"), c.keys}});
        const QString reason = RKServiceKeys::unavailableReason(QStringLiteral("DeclaringSite"));
        EXPECT_EQ(reason.isEmpty(), c.usable) << c.name;
        if (!c.usable) {
            // ClientSecret is what both unusable cases lack, so the reason has to name it, along
            // with the file in which it belongs.
            EXPECT_TRUE(reason.contains(QStringLiteral("ClientSecret"))) << c.name;
            EXPECT_TRUE(reason.contains(QStringLiteral("ServiceKeys.plist"))) << c.name;
            EXPECT_FALSE(reason.contains(QStringLiteral("s3"))) << c.name;
        }
    }
    // The person reads the service's own name, never its identifier.
    writeKeys({{QStringLiteral("DeclaringSite"), QVariantMap()}});
    const QString named =
        RKServiceKeys::unavailableReason(QStringLiteral("DeclaringSite"), QStringLiteral("Declaring Site"));
    EXPECT_TRUE(named.startsWith(QStringLiteral("Declaring Site"))) << named.toStdString();
    // The display name differs from the identifier only by its blank, so this catches the
    // identifier anywhere in the text.
    EXPECT_FALSE(named.contains(QStringLiteral("DeclaringSite"))) << named.toStdString();
    // A site that declared nothing needs nothing.
    EXPECT_TRUE(RKServiceKeys::unavailableReason(QStringLiteral("UndeclaredSite")).isEmpty());
}

TEST(ServiceKeysAddressTest, OnlyAnEncryptedOrALoopbackAddressMayCarryATokenOrAFile)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://upload.example/session?id=1", true},
        {"http://127.0.0.1:8123/session", true},
        {"http://[::1]:8123/session", true},
        {"http://localhost:8123/session", true},
        {"http://upload.example/session", false},
        {"http://192.0.2.7/session", false},
        {"ftp://127.0.0.1/session", false},
        {"/session", false},
    };
    for (const auto &[address, safe] : cases)
        EXPECT_EQ(RKServiceKeys::isSafeAddress(QUrl(QString::fromLatin1(address))), safe) << address;
}

} // namespace
