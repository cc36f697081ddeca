#pragma once

#include "BFCoreAudioKit/BFAudioUnit.h"

// Units and component descriptions of the chains. Each unit factory answers a new unit the caller owns;
// units this system lacks report isComponentExists() false and fail when added to a graph.
BFAudioUnit *getVarispeedUnit();
BFAudioUnit *getDefaultSystemUnit();
BFAudioUnit *getGenericOutputUnit();
BFAudioUnit *getFilePlayerUnit();
BFAudioUnit *getAuFilter();
BFAudioUnit *getReverbUnit();
BFAudioUnit *getEqualizerUnit();
BFAudioUnit *getLeftDataFilter();
BFAudioUnit *getRightDataFilter();
BFAudioUnit *getVolumeboosterAudioUnit();
BFAudioUnit *getCustomAudioUnit();
BFAudioUnit *getSplitter();
BFAudioUnit *getMixer();
BFAudioUnit *get3DMixer();
BFAudioUnit *getMultibandCompressor();
BFAudioUnit *getLowPassFilter();

platform::audio::ComponentDescription getMultibandComponentDescription();
platform::audio::ComponentDescription getPhaseInvertComponentDescription();
platform::audio::ComponentDescription getLeftDataComponentDescription();
platform::audio::ComponentDescription getRightDataComponentDescription();
platform::audio::ComponentDescription getStereoMixerComponentDescription();
platform::audio::ComponentDescription getSplitterComponentDescription();
platform::audio::ComponentDescription getDelayComponentDescription();
platform::audio::ComponentDescription getGraphicEqualizerComponentDescription();
platform::audio::ComponentDescription getMatrixReverbComponentDescription();
platform::audio::ComponentDescription getAuFilterComponentDescription();
