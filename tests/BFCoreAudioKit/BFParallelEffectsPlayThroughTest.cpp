/*
 * Checks how the parallel play-through host spreads one source over several branches, and how it
 * and its effect units fail when their components do not exist. The fixture's make builds a host
 * from a Chain and fills its branch list directly; addSplitterNodes then lays out the splitter
 * tree, which the first test reads back through branchFeeds. The remaining tests expect error
 * results and no half-built state.
 */
#include "BFCoreAudioKit/BFParallelEffectsPlayThrough.h"
#include "BFCoreAudioKit/BFAmbienceAudioUnit.h"
#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "Platform/Audio/AudioGraph.h"

#include "KitFixture.h"

using namespace platform::audio;

namespace {

class ParallelEffectsTest : public KitFixture {
protected:
    // Owns the units that the host sees only as plain pointers, so a test declares its Chain
    // before the host and lets it go after.
    struct Chain {
        std::unique_ptr<BFAudioUnit> source{getVarispeedUnit()};
        std::unique_ptr<BFAudioUnit> destination{getDefaultSystemUnit()};
        std::vector<std::unique_ptr<BFMixerUnit>> branches;
    };
    std::unique_ptr<BFParallelEffectsPlayThrough> make(Chain &chain, int branches)
    {
        auto host = std::make_unique<BFParallelEffectsPlayThrough>(
            idOf(QStringLiteral("RavikDevice")), idOf(QStringLiteral("Speakers")), chain.source.get(),
            chain.destination.get());
        for (int i = 0; i < branches; ++i) {
            // Branches alternate, beginning with true. The flag picks the component: true gives
            // bft3 and false bft4, as the last test shows.
            chain.branches.push_back(std::make_unique<BFMixerUnit>(i % 2 == 0));
            host->mBranches.push_back(chain.branches.back().get());
        }
        return host;
    }
};

TEST_F(ParallelEffectsTest, TheSplitterTreeFeedsTheBranchesInOrder)
{
    struct Case {
        // A feed names a splitter and one of its two outputs. With three branches the root itself
        // counts as the second leaf, and only its output 1 is free, since output 0 leads to its
        // left child; hence {1, 1} for branch 2.
        int branches;
        // For each branch: the leaf's depth-first index among the leaves, and the output bus.
        std::vector<std::pair<int, int>> feeds;
    } cases[] = {
        {2, {{0, 0}, {0, 1}}},
        {3, {{0, 0}, {0, 1}, {1, 1}}},
        {4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (const Case &item : cases) {
        Chain chain;
        auto host = make(chain, item.branches);
        host->addSplitterNodes();
        const auto feeds = host->branchFeeds();
        ASSERT_EQ(feeds.size(), item.feeds.size()) << item.branches;
        for (size_t i = 0; i < feeds.size(); ++i) {
            // branchFeeds gives pointers, which the position in mLeafSplitters turns into the
            // index used in the table.
            const auto leaf =
                std::find(host->mLeafSplitters.begin(), host->mLeafSplitters.end(), feeds[i].first);
            EXPECT_EQ(int(leaf - host->mLeafSplitters.begin()), item.feeds[i].first)
                << item.branches << " " << i;
            EXPECT_EQ(feeds[i].second, item.feeds[i].second) << item.branches << " " << i;
        }
        if (item.branches == 3) {
            // The root's left child splits for branches 0 and 1; the root's second output feeds branch 2.
            EXPECT_EQ(host->mLeafSplitters[0], host->mRootSplitter->left);
            EXPECT_EQ(host->mLeafSplitters[1], host->mRootSplitter);
        }
    }
}

TEST_F(ParallelEffectsTest, WithoutItsEffectUnitsItReportsTheFailureAndNeverRuns)
{
    Chain chain;
    auto host = make(chain, 2);
    EXPECT_NE(host->startPlaythrough(), kNoError);
    EXPECT_FALSE(host->IsRunning());
    EXPECT_EQ(host->SetMixerBusCount(2), kErrorComponentNotFound);
    EXPECT_EQ(host->setSpatialAlgorithm(1, 0), kErrorComponentNotFound);
    EXPECT_EQ(host->switchReverbSetting(1, 0), kErrorComponentNotFound);
    EXPECT_NE(host->ConfigureGraphForChannelLayout(), kNoError);
    // This call returns a value and not a status, so 0 is all a caller sees when there is no
    // mixer.
    EXPECT_EQ(host->getMixerParameterValue(0, 0), 0.0f);
}

TEST(EffectUnits, BranchesAndAmbienceFailWhenTheirUnitsAreMissing)
{
    AudioGraph graph;
    // Opened first, so that the missing components are the reason for the failures below.
    graph.open();
    BFMixerUnit left(true), right(false);
    EXPECT_EQ(left.getComponentDescription().componentSubType, fourCharCode("bft3"));
    EXPECT_EQ(right.getComponentDescription().componentSubType, fourCharCode("bft4"));
    EXPECT_FALSE(left.isComponentExists());
    EXPECT_EQ(left.addToGraph(&graph), kErrorComponentNotFound);
    EXPECT_EQ(left.getAudioNode(), 0);
    BFAmbienceAudioUnit ambience;
    EXPECT_EQ(ambience.getComponentDescription().componentSubType, fourCharCode("bft2"));
    EXPECT_EQ(ambience.addToGraph(&graph), kErrorComponentNotFound);
    // The failed additions must leave no nodes behind in the graph, neither for a branch nor for
    // the ambience unit.
    EXPECT_EQ(graph.nodeCount(), 0u);
    ParameterEvent event;
    EXPECT_EQ(ambience.setParameterToPhaseInvert(&event, 1), kErrorComponentNotFound);
    // Remembered values are pairs of parameter number and value. Each becomes one event of the
    // immediate type, ready to be scheduled without a ramp.
    const std::vector<BFAudioUnitParameter> remembered{{3, 0.5f}};
    const std::vector<ParameterEvent> events = BFAmbienceAudioUnit::getAudioUnitParameterListFor(&remembered);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameter, 3u);
    EXPECT_EQ(events[0].eventType, kParameterEventImmediate);
}

} // namespace
