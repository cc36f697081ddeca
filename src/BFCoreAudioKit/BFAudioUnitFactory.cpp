/*
 * Turns triples of four-character codes (type, subtype, manufacturer) into the units and component
 * descriptions of the chains. Both kinds of function go through one helper, so flags and mask come
 * out the same. The unit functions wrap the description in a new BFAudioUnit that still has to be
 * added to a graph; the description functions give the bare value to code that adds nodes itself,
 * as BFMixerUnit does. Several triples are written out twice, once for each kind, and nothing but
 * matching text keeps the two in step.
 */
#include "BFCoreAudioKit/BFAudioUnitFactory.h"

using platform::audio::ComponentDescription;
using platform::audio::fourCharCode;

namespace {
// Every description has flags 0 and flags mask 2.
ComponentDescription description(quint32 type, quint32 subType, quint32 manufacturer)
{
    // The initializer is positional, so the three codes, then flags and mask, must stay in the
    // field order of ComponentDescription.
    return ComponentDescription{type, subType, manufacturer, 0, 2};
}
} // namespace

BFAudioUnit *getVarispeedUnit()
{
    return new BFAudioUnit(description(fourCharCode("aufc"), fourCharCode("vari"), fourCharCode("appl")));
}

BFAudioUnit *getDefaultSystemUnit()
{
    // The subtype is three letters and a space; a four-character code needs all four, so the space
    // must stay.
    return new BFAudioUnit(description(fourCharCode("auou"), fourCharCode("def "), fourCharCode("appl")));
}

BFAudioUnit *getGenericOutputUnit()
{
    return new BFAudioUnit(description(fourCharCode("auou"), fourCharCode("genr"), fourCharCode("appl")));
}

BFAudioUnit *getFilePlayerUnit()
{
    return new BFAudioUnit(description(fourCharCode("augn"), fourCharCode("afpl"), fourCharCode("appl")));
}

BFAudioUnit *getAuFilter()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("filt"), fourCharCode("appl")));
}

BFAudioUnit *getReverbUnit()
{
    // Same triple as getMatrixReverbComponentDescription, which BFMixerUnit uses for the reverb
    // node of a branch.
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("mrev"), fourCharCode("appl")));
}

BFAudioUnit *getEqualizerUnit()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("greq"), fourCharCode("appl")));
}

BFAudioUnit *getLeftDataFilter()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("bft3"), fourCharCode("bfth")));
}

BFAudioUnit *getRightDataFilter()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("bft4"), fourCharCode("bfth")));
}

BFAudioUnit *getVolumeboosterAudioUnit()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("bft1"), fourCharCode("bfth")));
}

BFAudioUnit *getCustomAudioUnit()
{
    // Shares its triple with getPhaseInvertComponentDescription, so both names lead to the same
    // component.
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("bft2"), fourCharCode("bfth")));
}

BFAudioUnit *getSplitter()
{
    return new BFAudioUnit(description(fourCharCode("aufc"), fourCharCode("splt"), fourCharCode("appl")));
}

BFAudioUnit *getMixer()
{
    // Same triple as getStereoMixerComponentDescription; get3DMixer differs from it in the subtype
    // only.
    return new BFAudioUnit(description(fourCharCode("aumx"), fourCharCode("smxr"), fourCharCode("appl")));
}

BFAudioUnit *get3DMixer()
{
    return new BFAudioUnit(description(fourCharCode("aumx"), fourCharCode("3dmx"), fourCharCode("appl")));
}

BFAudioUnit *getMultibandCompressor()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("mcmp"), fourCharCode("appl")));
}

BFAudioUnit *getLowPassFilter()
{
    return new BFAudioUnit(description(fourCharCode("aufx"), fourCharCode("lpas"), fourCharCode("appl")));
}

ComponentDescription getMultibandComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("mcmp"), fourCharCode("appl"));
}

ComponentDescription getPhaseInvertComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("bft2"), fourCharCode("bfth"));
}

ComponentDescription getLeftDataComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("bft3"), fourCharCode("bfth"));
}

ComponentDescription getRightDataComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("bft4"), fourCharCode("bfth"));
}

ComponentDescription getStereoMixerComponentDescription()
{
    return description(fourCharCode("aumx"), fourCharCode("smxr"), fourCharCode("appl"));
}

ComponentDescription getSplitterComponentDescription()
{
    return description(fourCharCode("aufc"), fourCharCode("splt"), fourCharCode("appl"));
}

ComponentDescription getDelayComponentDescription()
{
    // No unit function here has this triple; a caller builds a BFAudioUnit from the description or
    // adds a node with it.
    return description(fourCharCode("aufx"), fourCharCode("dely"), fourCharCode("appl"));
}

ComponentDescription getGraphicEqualizerComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("greq"), fourCharCode("appl"));
}

ComponentDescription getMatrixReverbComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("mrev"), fourCharCode("appl"));
}

ComponentDescription getAuFilterComponentDescription()
{
    return description(fourCharCode("aufx"), fourCharCode("filt"), fourCharCode("appl"));
}
