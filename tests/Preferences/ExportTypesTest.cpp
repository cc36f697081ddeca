/*
 * Checks the lookups that turn stored export settings into file extensions, setting names and
 * codecs, and the styling of menu titles. Each call stands alone and needs no set-up.
 */
#include "Platform/Text/AttributedString.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QFont>
#include <gtest/gtest.h>

TEST(ExportTypes, IndexesOutsideTheTableAreThePackageAndTargetsNameTheirSetting)
{
    // Indexes 0 to 5 have an extension of their own; 6 and 7 past the end and -1 before the start
    // fall back to ravik.
    const struct {
        qint64 index;
        const char *extension;
    } cases[] = {{0, "png"}, {1, "jpg"},   {2, "tiff"},  {3, "pdf"},   {4, "gif"},
                 {5, "bmp"}, {6, "ravik"}, {7, "ravik"}, {-1, "ravik"}};
    for (const auto &c : cases)
        EXPECT_EQ(RKPreferenceUtility::getFileExtensionForType(c.index), QString::fromLatin1(c.extension))
            << c.index;
    EXPECT_EQ(RKPreferenceUtility::exportFormatKeyForTarget(0), QStringLiteral("ClipboardDefaultFileFormat"));
    EXPECT_EQ(RKPreferenceUtility::exportFormatKeyForTarget(1), QStringLiteral("FileFormat"));
    EXPECT_EQ(RKPreferenceUtility::exportFormatKeyForTarget(2), QStringLiteral("PublishDefaultFileFormat"));
    // A target without a setting yields an empty key.
    EXPECT_TRUE(RKPreferenceUtility::exportFormatKeyForTarget(3).isEmpty());
    EXPECT_EQ(RKPreferenceUtility::codecForCompressionType(0), QStringLiteral("avc1"));
    for (qint64 other : {1, 2})
        EXPECT_EQ(RKPreferenceUtility::codecForCompressionType(other), QStringLiteral("jpeg"));
}

TEST(ExportTypes, MenuTitlesCarryTheTwelvePointFontAndNothingElse)
{
    const platform::AttributedString title =
        RKPreferenceUtility::attributedStringValue(QStringLiteral("PNG"));
    EXPECT_EQ(title.string(), QStringLiteral("PNG"));
    const QVariantMap attributes = title.attributesAtIndex(0);
    // Asserted before the font is read, so a second attribute, such as a colour, fails here.
    ASSERT_EQ(attributes.size(), 1);
    const QFont font = attributes.value(platform::kFontAttributeName).value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.pointSizeF(), 12.0);
}
