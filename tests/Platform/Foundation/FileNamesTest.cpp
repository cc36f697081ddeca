#include "Platform/Foundation/FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

TEST(FileNamesTest, OnlyWhatCannotStandInOneFileNameChanges)
{
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("Plain Title"), QStringLiteral("Plain Title")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("a/b\\c"), QStringLiteral("a_b\\c")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("  blanks and dots.  "), QStringLiteral("  blanks and dots.  ")},
        {QStringLiteral("line\nbreak\ttab\x7f"), QStringLiteral("line_break_tab_")},
        {QString(QChar(0)) + QStringLiteral("nul"), QStringLiteral("_nul")},
        {QString(QChar(0xD800)) + QStringLiteral("lone"), QStringLiteral("_lone")},
        {QStringLiteral("Grüße 日本 😀"), QStringLiteral("Grüße 日本 😀")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::safeFileName(c.name), c.expected) << c.name.toStdString();
}

TEST(FileNamesTest, ALongNameIsCutOnACharacterBoundaryLeavingTheRoomAsked)
{
    const QString accented = QString::fromUtf8("e\xCC\x81"); // e and a combining acute: one character
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧");
    const struct {
        QString name;
        qsizetype reserved;
    } cases[] = {
        {QString(300, QLatin1Char('a')), 0},
        {QString(150, QChar(0x65E5)), 0}, // three bytes each
        {QString(1, QLatin1Char('a')) + QString::fromUtf8("😀").repeated(100), 6},
        {accented.repeated(100), 0},
        {family.repeated(20), 11},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &c : cases) {
        const QString cut = platform::safeFileName(c.name, c.reserved);
        const qsizetype bytes = QFile::encodeName(cut).size();
        EXPECT_LE(bytes, platform::kMaxFileNameBytes - c.reserved) << c.name.toStdString();
        EXPECT_GT(bytes, platform::kMaxFileNameBytes - c.reserved - 20) << "cut no more than a character";
        ASSERT_TRUE(c.name.startsWith(cut));
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, c.name);
        EXPECT_TRUE(boundaries.isAtBoundary() || cut.isEmpty());
        boundaries.setPosition(cut.size());
        EXPECT_TRUE(boundaries.isAtBoundary()) << "no half character: " << cut.toStdString();
        // The name with what the caller adds really is one file in the folder.
        QFile file(QDir(folder.path()).filePath(cut + QString(c.reserved, QLatin1Char('x'))));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    }
}

} // namespace
