/*
 * Checks the metadata record of a document: what it writes into a summary map, what it takes back
 * from one, and how its update calls work with the document library. Tests that need a library
 * create a RecordingLibrary on the stack; the record finds it without being handed one, and
 * answers kLibraryUnavailable when there is none. The recorder's resultCode decides what the
 * library answers, and its calls and values show what was sent. isInfoUpdated() is the mark
 * followed throughout to see which changes count as an update of the record.
 */
#include "Document/RKDocumentInfo.h"
#include "Document/RKDocumentKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/Core/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RKDocumentInfoTest, FreshRecordWritesTheAlwaysKeysOnly)
{
    RKDocumentInfo info;
    QVariantMap summary;
    info.fillInfo(summary);
    EXPECT_EQ(summary.value(kDocType), QVariant(0));
    EXPECT_EQ(summary.value(kDocMediaType), QVariant(0));
    EXPECT_EQ(summary.value(kDocSize).toString(), QStringLiteral("{0, 0}"));
    // A fresh record has a duration of -1, while one read from a summary without a duration has 0,
    // as the reading test below expects. The two states must stay apart.
    EXPECT_EQ(summary.value(kDocDuration).toLongLong(), -1);
    EXPECT_EQ(summary.value(kDocTitle).toString(), QStringLiteral("untitled"));
    // The empty list and the empty map are written even though they hold nothing, so the presence
    // of these two keys says nothing about content. The keys in the loop below are left out while
    // unset.
    EXPECT_EQ(summary.value(kDocPublishType), QVariant(QVariantList()));
    EXPECT_EQ(summary.value(kDocUploadURL), QVariant(QVariantMap()));
    for (const QString &absent : {kDocName, kDocCreationDate, kDocTags, kDocDescription, kDocURL})
        EXPECT_FALSE(summary.contains(absent)) << absent.toStdString();
}

TEST(RKDocumentInfoTest, DurationIsTruncatedToWholeSeconds)
{
    RKDocumentInfo info;
    // 12.9 becomes 12 because the fraction is cut off; rounding would give 13.
    info.setDocumentDuration(12.9);
    QVariantMap summary;
    info.fillInfo(summary);
    EXPECT_EQ(summary.value(kDocDuration).toLongLong(), 12);
}

TEST(RKDocumentInfoTest, ReadingTakesTheSummaryFieldsAndEmptiesMissingOnes)
{
    RKDocumentInfo info;
    // Both values are set beforehand so that the checks below can tell a field emptied by the read
    // from one that was never filled.
    info.setDocumentTitle(QStringLiteral("before"));
    info.setDocumentDuration(7);
    // The map has no title and no duration. setInfo() does not merge: the title "before" turns
    // null and the 7 turns into 0 instead of surviving the read.
    info.setInfo({{kDocType, QStringLiteral("4")},
                  {kDocSize, QStringLiteral("{1440, 900}")},
                  {kDocPublishType, QVariantList{3}},
                  {kDocName, QStringLiteral("Ignored")}});
    EXPECT_EQ(info.documentType(), 4) << "a number stored as text reads by its value";
    EXPECT_EQ(info.documentSize(), QSizeF(1440, 900));
    EXPECT_EQ(info.documentSharedBy(), QVariantList{3});
    EXPECT_TRUE(info.documentTitle().isNull());
    EXPECT_EQ(info.documentDuration(), 0.0) << "a missing duration counts as measured";
    EXPECT_TRUE(info.documentName().isNull()) << "the name comes from the package folder";

    // An empty summary also resets what the previous one brought in, here the size and the share
    // codes, so nothing of the first read leaks into the second.
    info.setInfo(QVariantMap());
    EXPECT_EQ(info.documentSize(), QSizeF(0, 0));
    EXPECT_TRUE(info.documentSharedBy().isEmpty());
    // Codes read from a summary can still be added to.
    RecordingLibrary library;
    info.addToDocumentSharedBy(9, QStringLiteral("Document1"));
    EXPECT_EQ(info.documentSharedBy(), QVariantList{9});
}

// One update method under test. update runs it and hands back its result code, changed tells
// whether the record now holds the new value, and call is the name the recorder should log in
// front of the document key.
struct UpdateCase {
    const char *name;
    std::function<int(RKDocumentInfo &)> update;
    std::function<bool(const RKDocumentInfo &)> changed;
    const char *call;
};

TEST(RKDocumentInfoTest, UpdatesWriteTheDatabaseFirstAndChangeOnlyWhenAccepted)
{
    // The lambdas in the table hold key and date by reference, so both have to outlive cases.
    const QString key = QStringLiteral("Document7");
    const QDateTime date(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const std::vector<UpdateCase> cases = {
        {"type", [&](RKDocumentInfo &i) { return i.updateType(5, key); },
         [](const RKDocumentInfo &i) { return i.documentType() == 5; }, "type"},
        {"tags", [&](RKDocumentInfo &i) { return i.updateTags({QStringLiteral("x")}, key); },
         [](const RKDocumentInfo &i) { return i.documentTags() == QStringList{QStringLiteral("x")}; },
         "tags"},
        {"description", [&](RKDocumentInfo &i) { return i.updateDescription(QStringLiteral("d"), key); },
         [](const RKDocumentInfo &i) { return i.documentDescription() == QStringLiteral("d"); },
         "description"},
        {"title", [&](RKDocumentInfo &i) { return i.updateDocumentTitle(QStringLiteral("t"), key); },
         [](const RKDocumentInfo &i) { return i.documentTitle() == QStringLiteral("t"); }, "title"},
        {"url", [&](RKDocumentInfo &i) { return i.updateDocumentURL(QStringLiteral("u"), key); },
         [](const RKDocumentInfo &i) { return i.documentURL() == QStringLiteral("u"); }, "url"},
        {"date", [&](RKDocumentInfo &i) { return i.updateDocumentCreationDate(date, key); },
         [&](const RKDocumentInfo &i) { return i.documentCreationDate() == date; }, "creationDate"},
        {"media", [&](RKDocumentInfo &i) { return i.updateDocumentMediaType(1, key); },
         [](const RKDocumentInfo &i) { return i.documentMediaType() == 1; }, "mediaType"},
        {"duration", [&](RKDocumentInfo &i) { return i.updateDocumentDuration(42, key); },
         [](const RKDocumentInfo &i) { return i.documentDuration() == 42.0; }, "duration"},
        {"size", [&](RKDocumentInfo &i) { return i.updateDocumentSize(QSizeF(640, 480), key); },
         [](const RKDocumentInfo &i) { return i.documentSize() == QSizeF(640, 480); }, "size"},
    };
    for (const UpdateCase &c : cases) {
        // 0 and 101 count as accepted, 19 as refused. Each pairing gets a fresh library and a
        // fresh record, so the log holds exactly one entry and the mark can only come from this
        // one update.
        for (int code : {0, 101, 19}) {
            RecordingLibrary library;
            library.resultCode = code;
            RKDocumentInfo info;
            // The library's code comes back unchanged, also when it refuses, so a caller can see
            // why the record kept its old value.
            EXPECT_EQ(c.update(info), code) << c.name;
            EXPECT_EQ(library.calls, QStringList{QString::fromLatin1(c.call) + QStringLiteral(":Document7")})
                << c.name;
            const bool accepted = code != 19;
            EXPECT_EQ(c.changed(info), accepted) << c.name << " code " << code;
            EXPECT_EQ(info.isInfoUpdated(), accepted) << c.name << " code " << code;
        }
    }
    // The size text sent is the summary's form.
    RecordingLibrary library;
    RKDocumentInfo info;
    info.updateDocumentSize(QSizeF(640, 480), key);
    EXPECT_EQ(library.values.value(0).toString(), QStringLiteral("{640, 480}"));
}

TEST(RKDocumentInfoTest, UpdatesWithoutALibraryChangeNothing)
{
    // No library exists in this test, so the update has nobody to ask. It ends like a refusal: the
    // title stays at its initial "untitled" and the mark stays off.
    RKDocumentInfo info;
    EXPECT_EQ(info.updateDocumentTitle(QStringLiteral("t"), QStringLiteral("Document1")),
              RKDocumentLibraryServices::kLibraryUnavailable);
    EXPECT_EQ(info.documentTitle(), QStringLiteral("untitled"));
    EXPECT_FALSE(info.isInfoUpdated());
}

TEST(RKDocumentInfoTest, SameSizeAsksNothing)
{
    RecordingLibrary library;
    RKDocumentInfo info;
    info.setDocumentSize(QSizeF(10, 20));
    // The size is already 10 by 20, so the update returns 0 as if it had been accepted, without
    // asking the library and without setting the mark.
    EXPECT_EQ(info.updateDocumentSize(QSizeF(10, 20), QStringLiteral("Document1")), 0);
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_FALSE(info.isInfoUpdated());
}

TEST(RKDocumentInfoTest, ShareCodesKeepOneEntryButAnnounceEveryAddition)
{
    RecordingLibrary library;
    library.resultCode = 19; // refused: memory changes anyway
    RKDocumentInfo info;
    int posted = 0;
    // The observer is bound to this one record, so notifications of other objects are not counted.
    // Its lambda holds posted by reference and is removed before posted goes out of scope.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentSharedByIsUpdatedNotification, &info, [&](const platform::Notification &n) {
            EXPECT_EQ(n.userInfo.value(kDocumentUpdateState).toInt(), 3);
            ++posted;
        });
    info.addToDocumentSharedBy(4, QStringLiteral("Document2"));
    info.addToDocumentSharedBy(4, QStringLiteral("Document2"));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(info.documentSharedBy(), QVariantList{4});
    // The second 4 is a duplicate. The list stays at one entry, yet the library is asked and the
    // notification is posted again, which makes two of each.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(library.calls.size(), 2);
    // The library is sent the whole list and not just the added code, so the second call carries
    // {4} and neither {4, 4} nor a bare 4.
    EXPECT_EQ(library.values.value(1), QVariant(QVariantList{4}));
    EXPECT_TRUE(info.isInfoUpdated());
}

TEST(RKDocumentInfoTest, UploadAddressReplacesTheSiteEntryWithoutMarkingTheRecord)
{
    RecordingLibrary library;
    RKDocumentInfo info;
    info.addUploadURL(QStringLiteral("a"), QStringLiteral("site"), QStringLiteral("Document3"));
    info.addUploadURL(QStringLiteral("b"), QStringLiteral("site"), QStringLiteral("Document3"));
    // Entries are keyed by site: "b" takes the place of "a", and one entry remains.
    EXPECT_EQ(info.documentUploadURLs(), (QVariantMap{{QStringLiteral("site"), QStringLiteral("b")}}));
    EXPECT_EQ(library.values.value(1), QVariant(info.documentUploadURLs()));
    // Unlike a share code, an upload address leaves the mark off.
    EXPECT_FALSE(info.isInfoUpdated());
}

TEST(RKDocumentInfoTest, PushingTheWholeRecordClearsTheMark)
{
    RecordingLibrary library;
    RKDocumentInfo info;
    info.setDocumentDuration(12.9);
    info.updateInfoForDocumentKey(QStringLiteral("Document4"));
    // The lists are compared element by element, so the order of the calls is part of the check.
    // The duration comes last, which is why values.last() below can be read as the duration.
    const QStringList expected{
        QStringLiteral("type:Document4"),        QStringLiteral("creationDate:Document4"),
        QStringLiteral("mediaType:Document4"),   QStringLiteral("tags:Document4"),
        QStringLiteral("publishType:Document4"), QStringLiteral("description:Document4"),
        QStringLiteral("title:Document4"),       QStringLiteral("url:Document4"),
        QStringLiteral("duration:Document4")};
    EXPECT_EQ(library.calls, expected) << "the unchanged size is not sent";
    EXPECT_EQ(library.values.last().toLongLong(), 12);
    EXPECT_FALSE(info.isInfoUpdated());
}

TEST(RKDocumentInfoTest, PushingARecordWithoutTagsAddsNoTagList)
{
    RecordingLibrary library;
    RKDocumentInfo untagged;
    // A summary without the tags key leaves the tags unset, which is not the same as empty.
    // Pushing the record must keep that difference, or the summary would gain an empty tag list.
    untagged.setInfo({{kDocType, 0}});
    untagged.updateInfoForDocumentKey(QStringLiteral("Document1"));
    QVariantMap summary;
    untagged.fillInfo(summary);
    EXPECT_FALSE(summary.contains(kDocTags));

    // Tags that were there and are cleared are written as the empty list, so the summary loses them.
    RKDocumentInfo tagged;
    tagged.setInfo({{kDocTags, QStringList{QStringLiteral("a")}}});
    tagged.updateTags({}, QStringLiteral("Document1"));
    summary.clear();
    tagged.fillInfo(summary);
    // Presence is checked separately, since value() on a missing key would convert to an empty
    // list as well and hide the difference.
    ASSERT_TRUE(summary.contains(kDocTags));
    EXPECT_TRUE(summary.value(kDocTags).toStringList().isEmpty());
}

} // namespace
