/*
 * Builds random documents from numbered seeds and checks that they survive being saved, loaded and
 * saved again. A generator class makes known annotations through their ordinary factories and raw
 * XML elements for the unknown ones; the latter are spliced into the saved file, since the
 * document has no object to make them from. The test then loads that file, saves it, loads the
 * result and compares both object lists. A final save must repeat the previous file exactly.
 */
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKPreservedAnnotation.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKAnnotationsContainer.h"
#include "ImageDocumentTestSupport.h"
#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

using namespace imagetest;
using platform::Color;

namespace {

// Random documents of every kind this build makes, in random styles and order, with elements of kinds it
// cannot make among them: load, save and load again must give the same objects and the unknown elements
// byte for byte.
class RandomDocument {
public:
    // The seed fixes the whole document, so a failing one can be run again alone. The standard
    // leaves the algorithm of the distributions open, so another standard library may make a
    // different document from the same seed.
    explicit RandomDocument(unsigned seed) : mRandom(seed) {}

    // Both ends are included: integer(0, 3) gives one of four values.
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    double real(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(mRandom);
    }
    // Rounded to what a stored float keeps exactly, so that the comparison is about the format only.
    double stored(double low, double high) { return std::round(real(low, high) * 4) / 4; }

    // Channels are whole 255ths and alpha is 0.25, 0.5, 0.75 or 1, so no colour is fully
    // transparent.
    Color color()
    {
        return Color::colorWithCalibratedRed(integer(0, 255) / 255.0, integer(0, 255) / 255.0,
                                             integer(0, 255) / 255.0, integer(1, 4) / 4.0);
    }

    QVariantMap lineStyle(int type)
    {
        return {{kLineTypeKey, type},
                {kStrokeStyleKey, integer(0, 1)},
                {kStrokeColorKey, QVariant::fromValue(color())},
                {kStrokeWidthKey, double(integer(1, 12))},
                {kShadowKey, integer(0, 1) == 1}};
    }

    // Picks one of five kinds with equal chance. The document is needed only by the picture case,
    // which has the document itself create its object.
    std::shared_ptr<RKDrawableObject> annotation(RKImageDocument &document)
    {
        // Coordinates are quarters, which binary floating point holds exactly: 37.3 becomes
        // round(149.2) / 4 = 37.25. Both points lie within the 160 by 120 canvas, though a shape's
        // size may carry it over the edge.
        const QPointF from(stored(5, 150), stored(5, 110));
        const QPointF to(stored(5, 150), stored(5, 110));
        switch (integer(0, 4)) {
        case 0: {
            // Draws any number between the two constants, so a shape kind numbered between them is
            // covered without a change here.
            auto shape = filledShape(integer(kShapeRectangle, kShapeParallelogram),
                                     QRectF(from, QSizeF(stored(2, 80), stored(2, 60))), color(),
                                     integer(0, 2), integer(0, 1), integer(0, 1));
            shape->rotateByAngle(integer(0, 23) * 15.0);
            return shape;
        }
        case 1: {
            auto line = RKStraightLine::initLineInLayer(nullptr, nullptr);
            line->setProperties(lineStyle(kStraightLineType));
            // The order matters: the first location is set before the creation begins and the
            // second before it continues, which gives the line its two ends.
            line->moveToLocation(from);
            line->initialLineCreation();
            line->moveToLocation(to);
            line->continueLineCreation();
            return line;
        }
        case 2: {
            std::shared_ptr<RKBracedLine> brace;
            switch (integer(0, 2)) {
            case 0:
                brace = RKBracedLine::initCurlyBracedLineInLayer(nullptr, nullptr);
                break;
            case 1:
                brace = RKBracedLine::initRoundBracedLineInLayer(nullptr, nullptr);
                break;
            default:
                brace = RKBracedLine::initSquareBracedLineInLayer(nullptr, nullptr);
                break;
            }
            brace->moveToLocation(from);
            brace->setSize(QSizeF(stored(10, 100), stored(10, 50)));
            return brace;
        }
        case 3: {
            auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
            arrow->setProperties({{kArrowKey, kStraightArrowType},
                                  {kDoubleEndedKey, integer(0, 1) == 1},
                                  {kStrokeColorKey, QVariant::fromValue(color())},
                                  {kStrokeWidthKey, double(integer(1, 10))},
                                  {kStrokeStyleKey, integer(0, 1)},
                                  {kShadowKey, false}});
            arrow->moveToLocation(from);
            arrow->initialLineCreation();
            arrow->moveToLocation(to);
            arrow->continueLineCreation();
            return arrow;
        }
        default: {
            auto image = document.getImageObjectFromCIImage(filled(integer(1, 8), integer(1, 8), Qt::red),
                                                            document.documentName());
            image->moveToLocation(from);
            return image;
        }
        }
    }

    // An element as a newer program might write it: its own attribute order, blanks, entities, nesting.
    QByteArray unknownElement(const char *element)
    {
        // Class names for the spliced elements; the name is drawn separately from the element's
        // contents.
        static const char *const kinds[] = {"RKTextBox", "RKCallout", "RKBlur", "RKHighlighter", "RKStamp"};
        QByteArray markup = QByteArray("<") + element + " ToolId=\"" + QByteArray::number(integer(1, 999)) +
                            "\" ClassName=\"" + kinds[integer(0, 4)] + "\">";
        // The entities, the two-byte UTF-8 letter and the Value before Name order would be likely
        // to change if the element were parsed and written afresh, so they show whether the
        // original bytes were kept.
        for (int i = integer(0, 3); i > 0; --i)
            markup += "\n  <Property Value=\"" + QByteArray::number(integer(0, 1 << 20)) +
                      "\" Name=\"p&amp;" + QByteArray::number(i) + "\">caf\xC3\xA9 &lt;" +
                      QByteArray::number(integer(0, 9)) + "&gt;</Property>";
        if (integer(0, 1) == 1)
            markup += "<Empty/>";
        return markup + "</" + element + ">";
    }

private:
    // Every draw advances this one generator, so adding or reordering a draw changes all that
    // follows for the same seed.
    std::mt19937 mRandom;
};

// Copies nothing: it tells whether both lists have the same length and the same class names in the
// same order. The test needs this before it indexes both lists with one counter.
bool copyLayout(const QList<std::shared_ptr<RKDrawableObject>> &a,
                const QList<std::shared_ptr<RKDrawableObject>> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i]->className() != b[i]->className())
            return false;
    }
    return true;
}

// Two hundred seeds in runs of twenty, each run a test of its own so that the runs share out over the
// suite's jobs.
class RKImageDocumentRoundTripProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(RKImageDocumentRoundTripProperty, RandomDocumentsSurviveLoadSaveLoad)
{
    QTemporaryDir dir;
    // A run covers twenty seeds from its parameter, matching the step of the instantiation below.
    // A failed ASSERT ends the run and leaves its remaining seeds untried.
    for (unsigned seed = GetParam(); seed < GetParam() + 20; ++seed) {
        SCOPED_TRACE(seed);
        RandomDocument random(seed);
        const QString package = dir.filePath(QStringLiteral("Doc%1.ravik").arg(seed));
        auto made = newDocument(package, filled(160, 120, Qt::white));
        for (int i = random.integer(0, 6); i > 0; --i)
            made->addObject(random.annotation(*made));
        made->saveDocument();
        ASSERT_TRUE(made->documentSaveState());

        // Unknown annotations anywhere after the canvas, and now and then an unknown effect.
        QByteArray xml = readAll(package + kRavikXmlFile);
        QList<QByteArray> unknown;
        for (int i = random.integer(0, 3); i > 0; --i) {
            // Collected again for each element, because the previous insertion shifted the
            // offsets. The blank in the search text keeps the container's own tag from matching,
            // while elements already spliced in do match, so a later one may land in front of
            // them.
            QList<qsizetype> places;
            for (qsizetype at = xml.indexOf("<Annotation ", 1); at >= 0;
                 at = xml.indexOf("<Annotation ", at + 1))
                places.append(at);
            places.removeFirst(); // the canvas stays first
            // The closing tag is a place too, so an element can also come last.
            places.append(xml.indexOf("</AnnotationContainer>"));
            const QByteArray element = random.unknownElement("Annotation");
            xml.insert(places[random.integer(0, int(places.size()) - 1)], element);
            unknown.append(element);
        }
        // About one document in four also gets an unknown effect, placed directly behind the
        // annotation container.
        if (random.integer(0, 3) == 0) {
            const QByteArray effect = random.unknownElement("Effect");
            xml.replace("</AnnotationContainer>", "</AnnotationContainer>" + effect);
            unknown.append(effect);
        }
        ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));

        auto first = loaded(package);
        ASSERT_TRUE(first->isLoaded());
        const RKAnnotationList firstObjects = first->annotationContainer()->annotations();
        // Marked unsaved, as after an edit, so the true state asserted below can only come from
        // this save.
        first->setDocumentSaveState(false);
        first->saveDocument();
        ASSERT_TRUE(first->documentSaveState());
        const QByteArray saved = readAll(package + kRavikXmlFile);
        // Counts are compared rather than mere presence, since two random elements may be
        // identical: both copies must then survive.
        for (const QByteArray &element : std::as_const(unknown))
            EXPECT_EQ(saved.count(element), xml.count(element)) << element.toStdString();

        auto second = loaded(package);
        ASSERT_TRUE(second->isLoaded());
        const RKAnnotationList secondObjects = second->annotationContainer()->annotations();
        ASSERT_TRUE(copyLayout(firstObjects, secondObjects));
        // The effect is left out of the sum: five objects made, two unknown annotations and one
        // effect give seven objects.
        EXPECT_EQ(firstObjects.size(),
                  made->annotationContainer()->count() +
                      std::count_if(unknown.cbegin(), unknown.cend(),
                                    [](const QByteArray &e) { return e.startsWith("<Annotation"); }));
        for (qsizetype i = 0; i < firstObjects.size(); ++i) {
            SCOPED_TRACE(firstObjects[i]->className().toStdString());
            // Preserved elements are compared by their raw markup, the others by the XML they
            // produce.
            if (auto kept = std::dynamic_pointer_cast<RKPreservedAnnotation>(firstObjects[i])) {
                auto keptAgain = std::dynamic_pointer_cast<RKPreservedAnnotation>(secondObjects[i]);
                ASSERT_TRUE(keptAgain);
                EXPECT_EQ(keptAgain->markup(), kept->markup());
                continue;
            }
            EXPECT_EQ(testsupport::annotationXml(*secondObjects[i]).toStdString(),
                      testsupport::annotationXml(*firstObjects[i]).toStdString());
        }
        second->setDocumentSaveState(false);
        second->saveDocument();
        // Compares the whole file, so attributes and order outside the annotations must be stable
        // as well.
        EXPECT_EQ(readAll(package + kRavikXmlFile), saved) << "a second round changes nothing";
    }
}

// Gives the starts 1, 21, up to 181: ten runs that together cover seeds 1 to 200 once each. The
// step must stay equal to the length of a run, or seeds are skipped or repeated.
INSTANTIATE_TEST_SUITE_P(Seeds, RKImageDocumentRoundTripProperty, ::testing::Range(1u, 201u, 20u));

} // namespace
