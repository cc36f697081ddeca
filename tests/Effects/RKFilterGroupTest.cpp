/*
 * Checks filter items on their own and then groups of them: the id table and its presets, how a
 * property dictionary turns into filter inputs, and which items a group makes, applies, previews
 * and exposes by key path. An image goes in under kInputImageKey, and the result is compared by
 * extent, by pixel or by provider. Equal providers mean that the same image came back with no
 * filter run, which relies on the tests sharing one picture. Undo managers are made by the tests
 * and handed to the item or group before the changes they are to record.
 */
#include "Effects/RKFilterGroup.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKFilter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Imaging/CIColor.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIVector.h"

#include <gtest/gtest.h>

using platform::CIColor;
using platform::CIImage;

namespace {

// A 40 × 30 picture at (5, 7) with colour everywhere.
CIImage picture()
{
    // Built once, because tests compare providers across separate calls of picture(); an image
    // made anew for each call could not be relied on to match.
    static const CIImage image = [] {
        // The channels stay within 0 to 255: red ends at 234, green at 232 and blue at 44. Rows
        // count from the top but the image's y from the bottom, so the pixel at (5, 7) is column 0
        // of row 29, which is (0, 232, 200).
        QImage pixels(40, 30, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                pixels.setPixel(x, y, qRgb(6 * x, 8 * y, 200 - 4 * x));
        return CIImage::imageWithQImage(pixels, QPoint(5, 7));
    }();
    return image;
}

QVariantMap input(const CIImage &image)
{
    return {{kInputImageKey, QVariant::fromValue(image)}};
}

// Coordinates are the image's own, so the lower left pixel of the picture is (5, 7) and not (0,
// 0).
QRgb at(const CIImage &image, int x, int y)
{
    return image.render(QRect(x, y, 1, 1)).pixel(0, 0);
}

// Builds an item's dictionary from its values and the list of keys to apply. The list is written
// last, so it replaces an order already present in the values.
QVariantMap order(const QStringList &keys, const QVariantMap &values = {})
{
    QVariantMap properties = values;
    properties.insert(kPropertyOrderKey, QVariant(keys));
    return properties;
}

} // namespace

TEST(Filter, EveryIdOfTheTableGivesItsFilterAndAnOutputOfTheInputsExtent)
{
    for (int id = 0; id <= 32; ++id) {
        const QString key = QString::number(id);
        const auto filter = RKFilter::getFilterWithId(key);
        // Id 6 is a gap in the table: it has no filter, yet an item with that id still gives its
        // input back, so the output checks below hold for it too.
        EXPECT_EQ(filter == nullptr, id == 6) << id;
        RKFilter item({{key, order({})}});
        const CIImage out = item.imageWithEffectOnInput(input(picture()));
        ASSERT_FALSE(out.isNull()) << id;
        // Filters such as blurs can spread beyond their input, so equal extents show that the item
        // keeps the result to the input's bounds.
        EXPECT_EQ(out.extent(), picture().extent()) << id;
        EXPECT_FALSE(out.render(QRect(10, 10, 5, 5)).isNull()) << id;
    }
    // Ids just outside 0 to 32 and text that is not a number give null, not some default filter.
    for (const char *unknown : {"33", "-1", "seven", ""})
        EXPECT_EQ(RKFilter::getFilterWithId(QString::fromLatin1(unknown)), nullptr) << unknown;
}

TEST(Filter, SetsItsPresetsAndFindsItsResourcePictures)
{
    struct Preset {
        int id;
        const char *key;
        QVariant value;
    };
    const Preset presets[] = {
        {5, "inputSharpness", 0.0},    {8, "inputIntensity", 1.0},     {12, "inputNRNoiseLevel", 0.0},
        {12, "inputNRSharpness", 0.0}, {12, "inputContrast", 0.10661}, {12, "inputThreshold", 5.65032},
        {29, "inputScale", 0.5},       {31, "inputScale", 0.5},        {32, "inputAngle", 3.14},
    };
    // These are the filter's own values, without the conversions of an RKFilter item. The angle of
    // id 32 is 3.14 here, while an item reads the same value out as 180 degrees, and colours are
    // CIColor here but strings there.
    for (const Preset &p : presets)
        EXPECT_EQ(RKFilter::getFilterWithId(QString::number(p.id))
                      ->valueForKey(QString::fromLatin1(p.key))
                      .toDouble(),
                  p.value.toDouble())
            << p.id << " " << p.key;
    EXPECT_EQ(RKFilter::getFilterWithId(QStringLiteral("7"))
                  ->valueForKey(QStringLiteral("inputColor"))
                  .value<CIColor>(),
              CIColor(0.58, 0.557, 0.553, 1.0));
    // Ids 10 and 16 take a picture as an input; a null image here would mean that its resource was
    // not found.
    EXPECT_FALSE(RKFilter::getFilterWithId(QStringLiteral("10"))
                     ->valueForKey(QStringLiteral("inputGradientImage"))
                     .value<CIImage>()
                     .isNull());
    EXPECT_FALSE(RKFilter::getFilterWithId(QStringLiteral("16"))
                     ->valueForKey(QStringLiteral("inputTexture"))
                     .value<CIImage>()
                     .isNull());
}

TEST(Filter, PassesThroughWithoutAFilterOrWithoutProperties)
{
    // Giving values and an order makes no difference when the id has no filter: the input comes
    // back as it is.
    RKFilter none({{QStringLiteral("6"), order({QStringLiteral("inputRadius")}, {{"inputRadius", 9.0}})}});
    EXPECT_EQ(none.imageWithEffectOnInput(input(picture())).provider(), picture().provider());
    // A null entry means no properties at all and passes the image through, unlike the empty map
    // below.
    RKFilter unset({{QStringLiteral("9"), QVariant()}});
    EXPECT_EQ(unset.imageWithEffectOnInput(input(picture())).provider(), picture().provider());
    // A dictionary without an order still applies the filter with its defaults: id 9 inverts.
    RKFilter invert({{QStringLiteral("9"), QVariantMap()}});
    // The pixel is (0, 232, 200) before inverting and (255, 23, 55) after.
    EXPECT_EQ(at(invert.imageWithEffectOnInput(input(picture())), 5, 7), qRgb(255, 255 - 8 * 29, 255 - 200));
}

TEST(Filter, ValuesUnderThePropertyOrderReachTheFilterAndNullsLeaveTheDefault)
{
    RKFilter posterize(
        {{QStringLiteral("11"), order({QStringLiteral("inputLevels")}, {{"inputLevels", 2.0}})}});
    // The point (30, 20) is column 25 of row 16, with the colour (150, 128, 100). All its channels
    // are mid tones, so two levels must push each of them to 0 or 255, and a value in between
    // would show that inputLevels did not arrive.
    const QRgb two = at(posterize.imageWithEffectOnInput(input(picture())), 30, 20);
    for (int channel : {qRed(two), qGreen(two), qBlue(two)})
        EXPECT_TRUE(channel == 0 || channel == 255) << channel;
    // A null under a listed key must be skipped and not passed on as a number; the default levels
    // then give a different colour than two levels do.
    RKFilter defaulted({{QStringLiteral("11"), order({QStringLiteral("inputLevels")},
                                                     {{"inputLevels", QVariant::fromValue(nullptr)}})}});
    const QRgb six = at(defaulted.imageWithEffectOnInput(input(picture())), 30, 20);
    EXPECT_NE(six, two);
}

TEST(Filter, EdgeWorkIsLaidOverBlack)
{
    RKFilter edgeWork({{QStringLiteral("13"), QVariantMap()}});
    const CIImage out = edgeWork.imageWithEffectOnInput(input(picture()));
    EXPECT_EQ(out.extent(), picture().extent());
    // Covers the full extent, because a single pixel that is not opaque would mean that the black
    // behind the edges is missing there.
    const QImage pixels = out.render(QRect(5, 7, 40, 30));
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ASSERT_EQ(qAlpha(pixels.pixel(x, y)), 255);
}

TEST(Filter, AnglesAreStoredInTheProgramsRadiansAndUndoneInDegrees)
{
    auto undo = std::make_shared<platform::UndoManager>();
    RKFilter twirl({{QStringLiteral("32"), order({QStringLiteral("inputAngle")}, {{"inputAngle", 1.0}})}});
    twirl.setUndoManager(undo);
    int changes = 0;
    twirl.setChangeHandler([&] { ++changes; });
    const double before = twirl.valueForKey(QStringLiteral("inputAngle")).toDouble();
    // The setter takes degrees and stores 180 × 3.14 / 180 = 3.14, with 3.14 standing for pi; the
    // getter reverses this. Using full pi on one side would store 3.14159 or read back something
    // other than 180.
    twirl.setValueForKey(180.0, QStringLiteral("inputAngle"));
    // The value is kept as a float although a double was passed in, which is why the degrees are
    // compared with a tolerance.
    EXPECT_EQ(twirl.getProperties()->value(QStringLiteral("inputAngle")).metaType(),
              QMetaType::fromType<float>());
    EXPECT_FLOAT_EQ(twirl.getProperties()->value(QStringLiteral("inputAngle")).toFloat(), 3.14f);
    EXPECT_NEAR(twirl.valueForKey(QStringLiteral("inputAngle")).toDouble(), 180.0, 1e-4);
    EXPECT_EQ(changes, 1);
    // The step has to bring back degrees, the unit the setter takes; radians put back as degrees
    // would read far too small.
    undo->undo();
    EXPECT_NEAR(twirl.valueForKey(QStringLiteral("inputAngle")).toDouble(), before, 1e-4);
    // Colours arrive and leave as strings.
    twirl.setValueForKey(QStringLiteral("1 0 0 1"), QStringLiteral("inputColor"));
    // The properties hold a real CIColor; the string form exists just on the way in and out.
    EXPECT_EQ(twirl.getProperties()->value(QStringLiteral("inputColor")).value<CIColor>(),
              CIColor(1, 0, 0, 1));
    EXPECT_EQ(twirl.valueForKey(QStringLiteral("inputColor")).toString(), QStringLiteral("1 0 0 1"));
}

TEST(Filter, ASetterBeforeAnyDictionaryStoresNothingButStillRegistersAndRedraws)
{
    auto undo = std::make_shared<platform::UndoManager>();
    // The null entry leaves the item without a dictionary, so there is nowhere to put a value. The
    // setter does not create one, but the undo step and the change call still happen.
    RKFilter item({{QStringLiteral("17"), QVariant()}});
    item.setUndoManager(undo);
    int changes = 0;
    item.setChangeHandler([&] { ++changes; });
    item.setValueForKey(12.0, QStringLiteral("inputScale"));
    EXPECT_FALSE(item.getProperties().has_value());
    EXPECT_TRUE(undo->canUndo());
    EXPECT_EQ(changes, 1);
}

// Both first and last belong to the range. The category is a QVariant so that a case can leave it
// unset.
struct CategoryCase {
    QVariant category;
    int first;
    int last;
};

class FilterGroupCategory : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(FilterGroupCategory, MakesAnItemForEveryIdOfItsRange)
{
    RKFilterGroup group;
    group.initWithInfo({{kFilterCategoryId, GetParam().category}});
    QStringList expected;
    for (int i = GetParam().first; i <= GetParam().last; ++i)
        expected.append(QString::number(i));
    // Sorted as numbers to compare with the expected list, since in text order 10 stands before 6.
    QStringList ids = group.itemIds();
    std::sort(ids.begin(), ids.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(ids, expected);
    // A new group has its items but none of them is on, so the image passes straight through.
    EXPECT_TRUE(group.itemStates().isNull());
    EXPECT_EQ(group.imageWithEffectOnInput(input(picture())).provider(), picture().provider());
}

// Category 4 takes ids 6 to 32, the gap at 6 included, and category 5 takes 0 to 5. Both 0 and a
// missing category end up with the range 0 to 5.
INSTANTIATE_TEST_SUITE_P(Categories, FilterGroupCategory,
                         ::testing::Values(CategoryCase{4, 6, 32}, CategoryCase{5, 0, 5},
                                           CategoryCase{0, 0, 5}, CategoryCase{QVariant(), 0, 5}));

TEST(FilterGroup, AppliesTheItemsThatAreOnInOrderAndUndoesTheOnState)
{
    auto undo = std::make_shared<platform::UndoManager>();
    RKFilterGroup group;
    group.setUndoManager(undo);
    group.initWithInfo({{kFilterCategoryId, 4}, {QStringLiteral("9"), QVariantMap()}});
    // Each change its own step, as separate user events make them.
    undo->setGroupsByEvent(false);
    // With grouping by event off, each change opens and closes its own group; otherwise the three
    // undo calls below could not go back one state at a time.
    auto step = [&](const QString &states) {
        undo->beginUndoGrouping();
        group.setItemStates(states);
        undo->endUndoGrouping();
    };
    step(QStringLiteral("9"));
    EXPECT_EQ(at(group.imageWithEffectOnInput(input(picture())), 5, 7), qRgb(255, 255 - 8 * 29, 255 - 200));
    const quint64 revision = group.revision();
    // An id listed twice is applied twice: inverting a green of 232 gives 23, and inverting again
    // gives 232. The revision must still rise, although the pixels return to those of the picture.
    step(QStringLiteral("9&9"));
    EXPECT_GT(group.revision(), revision);
    EXPECT_EQ(at(group.imageWithEffectOnInput(input(picture())), 5, 7), at(picture(), 5, 7));
    step(QStringLiteral("40&41")); // no items under these ids
    EXPECT_EQ(group.imageWithEffectOnInput(input(picture())).provider(), picture().provider());
    // The states go back from 40&41 to 9&9, then to 9, then to null as on a new group.
    undo->undo();
    EXPECT_EQ(group.itemStates(), QStringLiteral("9&9"));
    undo->undo();
    undo->undo();
    EXPECT_TRUE(group.itemStates().isNull());
}

TEST(FilterGroup, PreviewsEveryItemAloneAndLeavesTheLastOneOn)
{
    RKFilterGroup group;
    group.initWithInfo({{kFilterCategoryId, 5}});
    // Previewing works through the group's own on state and does not put it back, so a caller that
    // needs the former itemStates has to save them first.
    const QMap<QString, CIImage> previews = group.imagesWithAllEffects(picture());
    EXPECT_EQ(previews.keys(), (QStringList{"0", "1", "2", "3", "4", "5"}));
    for (const CIImage &preview : previews)
        EXPECT_EQ(preview.extent(), picture().extent());
    EXPECT_EQ(group.itemStates(), QStringLiteral("5"));
}

TEST(FilterGroup, KeyPathsReachTheItemsInThePanelsOrder)
{
    RKFilterGroup group;
    group.initWithInfo({{kFilterCategoryId, 5},
                        {QStringLiteral("0"), order({QStringLiteral("inputEV")}, {{"inputEV", 0.5}})},
                        {QStringLiteral("3"), order({QStringLiteral("inputAngle")}, {{"inputAngle", 0.0}})}});
    // The on state comes first, then the listed keys of each item. Four of the six items have no
    // property order and add no path, so a panel has to list its paths by the same rule.
    EXPECT_EQ(group.bindableKeyPaths(),
              (QStringList{"itemStates", "mGroupItems.0.inputEV", "mGroupItems.3.inputAngle"}));
    group.setValueForKeyPath(90.0, QStringLiteral("mGroupItems.3.inputAngle"));
    EXPECT_NEAR(group.valueForKeyPath(QStringLiteral("mGroupItems.3.inputAngle")).toDouble(), 90.0, 1e-4);
    // A number is accepted here and kept as text, so 3 becomes the state string of item 3.
    group.setValueForKeyPath(3, QStringLiteral("itemStates"));
    EXPECT_EQ(group.itemStates(), QStringLiteral("3"));
}

TEST(FilterGroup, GoingAwayTakesItsUndoStepsAndThoseOfItsItemsWithIt)
{
    auto undo = std::make_shared<platform::UndoManager>();
    {
        RKFilterGroup group;
        group.setUndoManager(undo);
        group.initWithInfo(
            {{kFilterCategoryId, 4}, {QStringLiteral("17"), order({QStringLiteral("inputScale")})}});
        // This step belongs to the group and the next one to item 17, so both have to clear up
        // after themselves.
        group.setItemStates(QStringLiteral("17"));
        group.setValueForKeyPath(20.0, QStringLiteral("mGroupItems.17.inputScale"));
        EXPECT_TRUE(undo->canUndo());
    }
    // The manager outlives the group; a step left behind would call into a destroyed object.
    EXPECT_FALSE(undo->canUndo());
}

TEST(FilterGroup, IsRegisteredAsAnEffectDocumentsCanMakeByName)
{
    const auto effect = RKEffectRegistry::createEffect(QStringLiteral("RKFilterGroup"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->className(), QStringLiteral("RKFilterGroup"));
    // The effect's kind refers to its creator by a class name string, so renaming that class means
    // changing the registered name as well.
    EXPECT_EQ(RKEffectRegistry::kindNamed(QStringLiteral("RKFilterGroup"))->creatorClassName,
              QStringLiteral("RKFilterEffectCreator"));
}
