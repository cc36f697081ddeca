/*
 * Checks that system reports leave out what identifies the person or the machine, and that the
 * encoder's output keeps its form. The first test feeds in fixed lines, the second takes the
 * report of the machine it runs on, and the third encodes one text twice. The reports are also
 * searched for text that must remain, since an empty report would pass the checks for absence.
 */
#include "Application Controller/RKApplicationInfo.h"
#include "Application Controller/RKEncoder.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationInfo, TheReportLeavesOutEveryLineNamingThePersonOrTheMachine)
{
    const QStringList lines{QStringLiteral("System Version: Debian 12"),
                            QStringLiteral("Serial Number: C02X1"),
                            QStringLiteral("Computer Name: desk"),
                            QStringLiteral("User Name: ann"),
                            QStringLiteral("Home: /home/ann"),
                            QStringLiteral("Host: annsbox.local"),
                            QStringLiteral("Memory: 16 GB")};
    // The last argument holds words found in the home and host lines; the serial, computer and
    // user lines contain neither, so they have to go without its help.
    const QString report = RKApplicationInfo::reportFromLines(
        QStringLiteral("3.0"), lines, {QStringLiteral("annsbox"), QStringLiteral("/home/ann")});
    EXPECT_TRUE(report.startsWith(QStringLiteral("Ravik Version: ")));
    for (const char *gone : {"Serial Number", "Computer Name", "User Name", "/home/ann", "annsbox"})
        EXPECT_FALSE(report.contains(QString::fromLatin1(gone))) << gone;
    EXPECT_TRUE(report.contains(QStringLiteral("Debian 12")));
    EXPECT_TRUE(report.contains(QStringLiteral("Memory: 16 GB")));
    // Nothing left: the body says so.
    EXPECT_TRUE(RKApplicationInfo::reportFromLines({}, {QStringLiteral("User Name: x")}, {})
                    .endsWith(QStringLiteral("\n\nNot Available")));
}

TEST(ApplicationInfo, ThisMachinesReportNamesNeitherItsHostNorItsHomeFolder)
{
    const QString report = RKApplicationInfo::systemReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Kernel Version")));
    // A host name of one or two characters could turn up by chance inside other words.
    if (QSysInfo::machineHostName().size() > 2) {
        EXPECT_FALSE(report.contains(QSysInfo::machineHostName()));
    }
    EXPECT_FALSE(report.contains(QDir::homePath() + QLatin1Char('/')));
}

TEST(Encoder, EachCharacterGivesThreeSignsNoZeroAndTheSameDigitsEachTime)
{
    EXPECT_EQ(RKEncoder::encodeString(QString()), QString());
    const QString text = QStringLiteral("C02X1ABCD");
    const QString first = RKEncoder::encodeString(text);
    const QString second = RKEncoder::encodeString(text);
    EXPECT_GE(first.size(), 3 * text.size());
    EXPECT_FALSE(first.contains(u'0'));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9A-Z-]+$")).match(first).hasMatch())
        << first.toStdString();
    ASSERT_EQ(first.size(), second.size());
    // Letters may differ between the two results; only a digit or a hyphen in the first has to
    // match the second at the same place.
    for (qsizetype i = 0; i < first.size(); ++i)
        if (first.at(i).isDigit() || first.at(i) == u'-') {
            EXPECT_EQ(first.at(i), second.at(i)) << i;
        }
    // The pass phrase repeats after its 31 letters.
    EXPECT_EQ(passCharForIndex(31), std::make_pair(passCharForIndex(0).first, 0));
}

} // namespace
