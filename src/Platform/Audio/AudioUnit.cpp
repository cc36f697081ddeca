/*
 * Keeps the settings of one node in a pull-driven chain and runs its render pass. render() checks
 * the request and brackets the subclass's process() with notifications; process() can call
 * pullInput(), which asks the connected unit or else the render callback, so a request travels
 * upstream unit by unit. Callbacks, parameters and the connection are atomics that the render pass
 * reads without a lock, while the two formats are plain members and rely on the chain being
 * stopped when they change.
 */
#include "Platform/Audio/AudioUnit.h"

#include <cstring>

namespace platform::audio {

AudioUnit::AudioUnit(const ComponentDescription &description)
    : mInputFormat(canonicalFormat(44100.0, 2)), mOutputFormat(canonicalFormat(44100.0, 2)),
      mDescription(description)
{
    for (auto &parameter : mParameters)
        parameter.store(0.0f);
}

AudioUnit::~AudioUnit() = default;

Status AudioUnit::initialize()
{
    mInitialized = true;
    return kNoError;
}

Status AudioUnit::uninitialize()
{
    mInitialized = false;
    return kNoError;
}

Status AudioUnit::setStreamFormat(Scope scope, quint32 element, const StreamFormat &format)
{
    if (scope != kScopeInput && scope != kScopeOutput)
        return kErrorInvalidScope;
    if (element != 0)
        return kErrorInvalidElement;
    if (!isCanonical(format))
        return kErrorFormatNotSupported;
    (scope == kScopeInput ? mInputFormat : mOutputFormat) = format;
    // Runs after the new format is stored, so an override sees it in mInputFormat or
    // mOutputFormat. A refused format changes nothing and does not get here.
    formatChanged();
    return kNoError;
}

Status AudioUnit::getStreamFormat(Scope scope, quint32 element, StreamFormat &format) const
{
    if (scope != kScopeInput && scope != kScopeOutput)
        return kErrorInvalidScope;
    if (element != 0)
        return kErrorInvalidElement;
    format = scope == kScopeInput ? mInputFormat : mOutputFormat;
    return kNoError;
}

namespace {
// Parameters live in the global scope, element 0.
Status checkParameter(quint32 id, quint32 scope, quint32 element, quint32 count)
{
    if (scope != kScopeGlobal)
        return kErrorInvalidScope;
    if (element != 0)
        return kErrorInvalidElement;
    // The count is 0 until a subclass sets mParameterCount, so by default no id is accepted. With
    // a count of 3, ids 0 to 2 pass. The id then indexes mParameters directly, so the count must
    // not exceed kMaxParameters.
    return id < count ? kNoError : kErrorInvalidParameter;
}
} // namespace

Status AudioUnit::setParameter(quint32 id, quint32 scope, quint32 element, float value, quint32)
{
    const Status status = checkParameter(id, scope, element, mParameterCount);
    // Relaxed order is enough because each value stands alone and publishes no other data. The
    // buffer offset is ignored: the next read sees the new value.
    if (status == kNoError)
        mParameters[id].store(value, std::memory_order_relaxed);
    return status;
}

Status AudioUnit::getParameter(quint32 id, quint32 scope, quint32 element, float &value) const
{
    const Status status = checkParameter(id, scope, element, mParameterCount);
    if (status == kNoError)
        value = mParameters[id].load(std::memory_order_relaxed);
    return status;
}

Status AudioUnit::scheduleParameters(const ParameterEvent *events, quint32 count)
{
    Status status = kNoError;
    // A failing event does not stop the rest, and the last failure is what gets returned: if the
    // second of three events is refused, the first and third still apply.
    for (quint32 i = 0; i < count; ++i) {
        const Status result = setParameter(events[i].parameter, events[i].scope, events[i].element,
                                           events[i].value, quint32(std::max(0, events[i].bufferOffset)));
        if (result != kNoError)
            status = result;
    }
    return status;
}

Status AudioUnit::reset(quint32, quint32)
{
    return kNoError;
}

Status AudioUnit::setRenderCallback(RenderCallback callback, void *context)
{
    // The callback is stored last, so a pull that sees it through its acquire load also sees the
    // matching context. Clearing it first means a pull that loads the callback between these
    // stores finds none, rather than the old callback beside the new context.
    mRenderCallback.store(nullptr, std::memory_order_release);
    mRenderContext.store(context, std::memory_order_release);
    mRenderCallback.store(callback, std::memory_order_release);
    return kNoError;
}

Status AudioUnit::addRenderNotify(RenderCallback callback, void *context)
{
    if (!callback)
        return kErrorInvalidParameter;
    // A null callback marks a free slot, which is why null is refused above. The same pair can be
    // added twice; it then takes two slots and is called twice.
    for (Notification &slot : mNotifications) {
        if (slot.callback.load(std::memory_order_acquire) == nullptr) {
            slot.context.store(context, std::memory_order_release);
            slot.callback.store(callback, std::memory_order_release);
            return kNoError;
        }
    }
    return kErrorCannotDoNow;
}

Status AudioUnit::removeRenderNotify(RenderCallback callback, void *context)
{
    for (Notification &slot : mNotifications) {
        if (slot.callback.load(std::memory_order_acquire) == callback &&
            slot.context.load(std::memory_order_acquire) == context) {
            // Only the first match is freed, so a pair added twice needs two removals. The old
            // context may stay, as it is not read while the callback is null.
            slot.callback.store(nullptr, std::memory_order_release);
            return kNoError;
        }
    }
    return kErrorInvalidParameter;
}

Status AudioUnit::setCurrentDevice(quint32)
{
    return kErrorInvalidProperty;
}

Status AudioUnit::setInputConnection(quint32 inputElement, AudioUnit *source, quint32 sourceOutput)
{
    if (inputElement != 0 || sourceOutput != 0)
        return kErrorInvalidElement;
    // A unit feeding itself would make pullInput() and render() call each other without end.
    if (source == this)
        return kErrorInvalidConnection;
    // The source is not owned: it has to outlive the connection, or be cleared with null first.
    mSource.store(source, std::memory_order_release);
    return kNoError;
}

void AudioUnit::notify(quint32 flags, const AudioTimeStamp &timeStamp, quint32 bus, quint32 frames,
                       AudioBufferList &data)
{
    for (Notification &slot : mNotifications) {
        const RenderCallback callback = slot.callback.load(std::memory_order_acquire);
        if (!callback)
            continue;
        // Each callback gets its own copy, so what it writes to the flags reaches neither the next
        // callback nor the render.
        quint32 actionFlags = flags;
        callback(slot.context.load(std::memory_order_acquire), &actionFlags, &timeStamp, bus, frames, &data);
    }
}

Status AudioUnit::render(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 outputBus, quint32 frames,
                         AudioBufferList &data)
{
    // Requests refused here or below send no notifications.
    if (frames > kMaxFramesPerSlice)
        return kErrorTooManyFrames;
    if (outputBus != 0)
        return kErrorInvalidElement;
    quint32 ownFlags = 0;
    quint32 *actionFlags = flags ? flags : &ownFlags;
    notify(*actionFlags | kRenderPreRender, timeStamp, outputBus, frames, data);
    const Status status = process(actionFlags, timeStamp, frames, data);
    // The flags are read again because process() may have changed them. This pass also runs after
    // a failure, with the error bit added.
    notify(*actionFlags | kRenderPostRender | (status != kNoError ? kRenderPostRenderError : 0), timeStamp,
           outputBus, frames, data);
    return status;
}

Status AudioUnit::pullInput(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                            AudioBufferList &data)
{
    // A connected unit takes precedence over the render callback. Going through its render() also
    // runs that unit's own checks and notifications.
    if (AudioUnit *source = mSource.load(std::memory_order_acquire))
        return source->render(flags, timeStamp, 0, frames, data);
    const RenderCallback callback = mRenderCallback.load(std::memory_order_acquire);
    if (!callback)
        return kErrorNoConnection;
    return callback(mRenderContext.load(std::memory_order_acquire), flags, &timeStamp, 0, frames, &data);
}

void fillSilence(AudioBufferList &data)
{
    // Stops at kMaxBuffers whatever count the list gives, and skips buffers without memory.
    for (quint32 i = 0; i < data.numberBuffers && i < kMaxBuffers; ++i)
        if (data.buffers[i].data)
            std::memset(data.buffers[i].data, 0, data.buffers[i].dataByteSize);
}

} // namespace platform::audio
