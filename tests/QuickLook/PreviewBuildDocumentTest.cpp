// The documents as the preview generator builds them: they read every package the application writes and
// draw it the same, but keep no metadata record, never write a summary and measure no movie.
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageQuicklookDocument.h"
#include "Document/RKMovieDocument.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKArrowObject.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Platform/Foundation/PropertyList.h"
#include "QuickLook/RKPreviewRequest.h"
#include "QuickLook/RKQuickLookGenerator.h"
#include "support/Media/TestMovies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so comparing two
// reads proves something only when the first one found the file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PreviewBuildDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A package whose summary carries what a library would have recorded.
    QString packageWithSummary(const QString &name, int mediaType, const QVariantMap &more = {})
    {
        const QString package = dir.filePath(name);
        // Creating Original also creates the package folder itself, which has to exist before the
        // summary is written into it.
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
        QVariantMap summary{{kDocMediaType, mediaType},
                            {kDocTags, QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}},
                            {kDocDuration, 12.5},
                            {QStringLiteral("DocumentName"), QStringLiteral("Library name")}};
        // Inserting a map replaces entries that share a key, so a test can override the defaults
        // above as well as add to them.
        summary.insert(more);
        EXPECT_TRUE(platform::PropertyList::writeFile(summary, package + kSummaryPlist));
        return package;
    }

    QTemporaryDir dir;
};

TEST_F(PreviewBuildDocumentTest, AMovieMeasuresZeroSecondsAndNoDocumentReportsTags)
{
    const QString package =
        packageWithSummary(QStringLiteral("Recording.ravik"), kDocumentMediaTypeMovie,
                           {{QStringLiteral("MovieName"), QStringLiteral("Recording.mp4")}});
    // The movie is a real one and the summary claims 12.5 seconds, so a duration of 0.0 below
    // shows that neither the file was measured nor the recorded value taken over.
    ASSERT_TRUE(testmovies::makeMovie(package + QStringLiteral("/Original/Recording.mp4"),
                                      testmovies::MovieRecipe()));
    auto movie = std::make_shared<RKMovieDocument>();
    movie->readSummary(package);
    EXPECT_EQ(movie->duration(), 0.0);
    EXPECT_TRUE(movie->tagNames().isEmpty());
    EXPECT_FALSE(movie->creationDate().isValid()) << "a creation date of now was made up";
    EXPECT_TRUE(movie->documentName().isEmpty()) << "the library's name was taken";
    // The path is found from the package alone, through the MovieName in its summary, and does not
    // depend on the object read above.
    EXPECT_EQ(RKMovieDocument::movieFilepath(package), package + QStringLiteral("/Original/Recording.mp4"));

    auto image = std::make_shared<RKImageQuicklookDocument>();
    image->readSummary(packageWithSummary(QStringLiteral("Capture.ravik"), kDocumentMediaTypeImage));
    EXPECT_TRUE(image->tagNames().isEmpty());
    EXPECT_FALSE(image->appendTagsToURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("exported.png")))));
}

TEST_F(PreviewBuildDocumentTest, SavingLeavesTheSummaryAsItWas)
{
    const QString package = packageWithSummary(QStringLiteral("Capture.ravik"), kDocumentMediaTypeImage);
    const QByteArray summary = contents(package + kSummaryPlist);
    auto document = imagetest::newDocument(package, imagetest::filled(40, 30, Qt::blue));
    // The summary on disk holds the tags alpha and beta, so a save that recorded these new values
    // would change its bytes.
    document->setDocumentTags({QStringLiteral("changed")});
    document->setDocumentDescription(QStringLiteral("changed"));
    document->saveDocument();
    // Without a save that really happened, an unchanged summary would prove nothing; the XML file
    // checked next is the other evidence of it.
    ASSERT_TRUE(document->documentSaveState());
    EXPECT_TRUE(QFileInfo::exists(package + kRavikXmlFile));
    EXPECT_EQ(contents(package + kSummaryPlist), summary);
    // Saved again, as an already saved document with a changed record.
    document->setDocumentTitle(QStringLiteral("changed again"));
    document->saveDocument();
    EXPECT_EQ(contents(package + kSummaryPlist), summary);
}

TEST_F(PreviewBuildDocumentTest, AnEarlyArrowElementBecomesTheDefaultRectangleAndWritesNothing)
{
    const QString package = dir.filePath(QStringLiteral("Arrow.ravik"));
    // Saving a plain document first gives a complete, valid XML file, so the arrow element spliced
    // in below is the one unusual thing the parser meets.
    auto saved = imagetest::newDocument(package, imagetest::filled(600, 500, Qt::white));
    saved->saveDocument();
    ASSERT_TRUE(saved->documentSaveState());
    // The element as an early version wrote it, with content of its own that is not read.
    QByteArray xml = contents(package + kRavikXmlFile);
    // Inserting before the last closing tag makes the arrow the container's final child, which is
    // why objects.last() is the arrow later on. The search gives -1 when the tag is absent, hence
    // the check before the insert.
    const qsizetype end = xml.lastIndexOf("</AnnotationContainer>");
    ASSERT_GT(end, 0);
    xml.insert(end, "<Annotation ClassName=\"RKArrowObject\"><AnnotationProperty StartPoint=\"{1, 2}\" "
                    "EndPoint=\"{3, 4}\"/><Anything/></Annotation>");
    QFile file(package + kRavikXmlFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    // Closing flushes the buffered bytes, so the parser below reads the whole file.
    file.close();

    auto document = std::make_shared<RKImageQuicklookDocument>();
    document->readSummary(package);
    document->initMembers();
    const platform::Error error = document->startParsing(package + kRavikXmlFile);
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    const RKAnnotationList objects = document->annotationContainer()->annotations();
    // Two objects come from the saved document itself and the third is the arrow.
    ASSERT_EQ(objects.size(), 3);
    auto arrow = std::dynamic_pointer_cast<RKArrowObject>(objects.last());
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->isKindOfClass(QStringLiteral("RKCommonStyles")));
    // The element's own points, {1, 2} and {3, 4}, leave no trace: the path is the default
    // rectangle from 100 to 400 on both axes.
    EXPECT_EQ(arrow->bezierPath().bounds(), QRectF(100, 100, 300, 300));
    // The test opens and closes the element itself, so whatever lies between comes from the arrow.
    // Searching for the bare word Property catches an AnnotationProperty child under any
    // attributes.
    RKXmlWriter writer;
    writer.startElement(kAnnotationElement);
    arrow->serializeWithObject(writer);
    writer.endElement();
    EXPECT_FALSE(writer.xmlData().contains("Property")) << writer.xmlData().toStdString();

    // The preview still draws the rest of the document.
    RKPreviewRequest request(RKPreviewRequest::Format::Png);
    EXPECT_EQ(RKQuickLookGenerator::GeneratePreviewForURL(QUrl::fromLocalFile(package), request), 0);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(request.data(), "PNG"));
    EXPECT_EQ(picture.size(), QSize(600, 500));
    // The centre of the picture lies inside the arrow's rectangle, which spans 100 to 400 both
    // ways, so white here means that nothing filled it.
    EXPECT_EQ(picture.pixelColor(300, 250), QColor(Qt::white));
}

} // namespace
