/*
 * Keeps one capture pipeline in step with the client's device holders and passes its samples to
 * the outputs. configure and commitConfiguration collect inputs from the holders and end in
 * applyInputs, which hands them to the pipeline; samples return through the handlers set in the
 * constructor and go out through deliver. Outputs are picked up only in configure, so it has to
 * run before startRunning for them to hear of the start. The output lists are read on the
 * capture's threads and guarded by mOutputsLock; the inputs, the configuration depth and the
 * running flag have no lock and belong to the main thread.
 */
#include "BFCaptureKitForMac/BFCaptureSession.h"

#include "BFCaptureKitForMac/BFCaptureKit.h"
#include "BFCaptureKitForMac/BFCaptureOutput.h"
#include "BFCaptureKitForMac/BFMovieFileOutput.h"
#include "BFCaptureKitForMac/BFStillImageOutput.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcCaptureSession, "ravik.capturekit.session")
}

BFCaptureSession::BFCaptureSession()
{
    // Both handlers capture this session, so the pipeline must not call them after the session is
    // gone; the destructor stops it first.
    mPipeline.setVideoHandler([this](const platform::CaptureVideoFrame &frame) {
        BFSampleBuffer sample;
        sample.kind = BFSampleBuffer::Kind::Video;
        sample.timeNs = frame.timeNs;
        sample.image = frame.image;
        deliver(sample);
    });
    mPipeline.setAudioHandler([this](const platform::CaptureAudioBuffer &audio) {
        BFSampleBuffer sample;
        sample.kind = BFSampleBuffer::Kind::Audio;
        sample.timeNs = audio.timeNs;
        sample.sampleRate = audio.sampleRate;
        sample.frames = audio.frames;
        // The sound is copied once into a shared constant buffer, so copies of the sample made by
        // outputs share it.
        sample.channels = std::make_shared<const std::vector<std::vector<float>>>(audio.channels);
        deliver(sample);
    });
}

std::vector<std::shared_ptr<BFCaptureOutputProtocol>> BFCaptureSession::liveOutputs() const
{
    // Strong references are gathered under the lock and used after it is released. An output
    // therefore stays alive during its call, and a slow one does not block changes to the list;
    // outputs already destroyed are skipped.
    std::vector<std::shared_ptr<BFCaptureOutputProtocol>> outputs;
    std::lock_guard lock(mOutputsLock);
    for (const auto &output : mOutputs)
        if (auto strong = output.lock())
            outputs.push_back(strong);
    return outputs;
}

void BFCaptureSession::deliver(const BFSampleBuffer &sample)
{
    std::shared_ptr<BFCaptureOutput> data;
    {
        std::lock_guard lock(mOutputsLock);
        data = mDataOutput.lock();
    }
    // The data output is not in the general list, so it is served separately, and before the
    // others.
    if (data)
        data->captureOutputDidOutputSampleBuffer(sample);
    for (const auto &output : liveOutputs())
        output->captureOutputDidOutputSampleBuffer(sample);
}

BFCaptureSession::~BFCaptureSession()
{
    mPipeline.stop();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QString BFCaptureSession::presetName() const
{
    // An unset name reads as the photo preset while mPreset starts as high, so configure on an
    // untouched session switches the preset to photo.
    return mPresetName.isEmpty() ? kBFCaptureSessionPresetPhoto : mPresetName;
}

bool BFCaptureSession::canSetPreset(const QString &preset) const
{
    return preset == kBFCaptureSessionPresetHigh || preset == kBFCaptureSessionPresetPhoto;
}

void BFCaptureSession::setPreset(const QString &preset)
{
    // The name is kept even when the preset is not supported; preset() then still returns the last
    // supported one.
    mPresetName = preset;
    if (canSetPreset(preset))
        mPreset = preset;
}

bool BFCaptureSession::bf_canAddInput(const std::shared_ptr<BFCaptureInput> &input) const
{
    if (!input)
        return false;
    // One input for each media type: with a video input present, a second camera is refused, while
    // a microphone is still accepted.
    for (const auto &known : mInputs)
        if (known == input || known->mediaType == input->mediaType)
            return false;
    return true;
}

void BFCaptureSession::bf_addInput(const std::shared_ptr<BFCaptureInput> &input)
{
    if (bf_canAddInput(input))
        mInputs.push_back(input);
    else if (input)
        qCInfo(lcCaptureSession) << "The capture takes no second input of" << input->mediaType
                                 << input->uniqueId;
}

void BFCaptureSession::bf_addOutput(const std::shared_ptr<BFCaptureOutputProtocol> &output)
{
    if (!output)
        return;
    std::lock_guard lock(mOutputsLock);
    // Keeps configure repeatable: an output already listed is not added again and so does not get
    // each sample twice. Expired entries lock to null and never match.
    for (const auto &known : mOutputs)
        if (known.lock() == output)
            return;
    mOutputs.push_back(output);
}

void BFCaptureSession::bf_removeAllInputs()
{
    mInputs.clear();
}

void BFCaptureSession::bf_removeAllOutputs()
{
    std::lock_guard lock(mOutputsLock);
    mOutputs.clear();
    mDataOutput.reset();
}

void BFCaptureSession::addInputsInOrder()
{
    // Nothing here carries picture and sound in one device, so the picture always comes first.
    if (auto video = mVideoCaptureDevice.lock())
        bf_addInput(video->input());
    if (auto audio = mAudioCaptureDevice.lock())
        bf_addInput(audio->input());
}

void BFCaptureSession::applyInputs()
{
    // Both ids start empty, so a kind without an input passes an empty id to the pipeline and
    // replaces the device set before. cleanup relies on this after emptying the list.
    QString video, audio;
    platform::CaptureVideoFormat format;
    for (const auto &input : mInputs) {
        if (input->mediaType == kBFMediaTypeVideo) {
            video = input->uniqueId;
            format = input->activeFormat;
        } else {
            audio = input->uniqueId;
        }
    }
    mPipeline.setVideoDevice(video);
    mPipeline.setAudioDevice(audio);
    mPipeline.setVideoFormat(format);
}

void BFCaptureSession::configure()
{
    // Brings a name given through setPresetName into effect; an unsupported name leaves the preset
    // as it was.
    if (presetName() != preset() && canSetPreset(presetName()))
        setPreset(presetName());
    addInputsInOrder();
    bf_addOutput(mStillImageOutput.lock());
    bf_addOutput(mMovieFileOutput.lock());
    if (auto data = mCustomCaptureOutput.lock()) {
        std::lock_guard lock(mOutputsLock);
        mDataOutput = data;
    }
    applyInputs();
}

void BFCaptureSession::beginConfiguration()
{
    // Begin and commit may be nested; the restart waits for the outermost commit.
    ++mConfigurationDepth;
}

void BFCaptureSession::commitConfiguration()
{
    // Emptied first, because bf_canAddInput would refuse a new camera as a second input while the
    // old one is listed.
    bf_removeAllInputs();
    if (mAudioCaptureDevice.lock()) {
        addInputsInOrder();
    } else if (auto video = mVideoCaptureDevice.lock()) {
        bf_addInput(video->input());
    }
    applyInputs();
    // The check keeps an unmatched commit at 0. After two begins, the first commit leaves 1 and
    // does not restart; the second reaches 0 and restarts a running capture. The inputs are
    // applied at both.
    if (mConfigurationDepth > 0)
        --mConfigurationDepth;
    if (mConfigurationDepth == 0 && mRunning) {
        // The capture is rebuilt with the new devices.
        stopRunning();
        startRunning();
    }
}

void BFCaptureSession::cleanup()
{
    bf_removeAllInputs();
    bf_removeAllOutputs();
    applyInputs();
}

bool BFCaptureSession::isRunning() const
{
    return mRunning;
}

void BFCaptureSession::startRunning()
{
    if (mRunning)
        return;
    // Set at every start, since stopRunning removes it.
    mPipeline.setErrorHandler([this](const QString &text) { bf_runTimeError(text); });
    QStringList failures;
    // An input that cannot be opened is left out; the failure is in the log.
    mRunning = mPipeline.start(&failures);
    for (const QString &failure : failures)
        qCWarning(lcCaptureSession) << failure;
    for (const auto &output : liveOutputs())
        output->captureSessionDidStartRunning(mPipeline.hasVideo(), mPipeline.hasAudio());
}

void BFCaptureSession::stopRunning()
{
    // Removed before the pipeline stops, so an error raised during the stop is not posted as a
    // run-time failure.
    mPipeline.setErrorHandler(nullptr);
    // Remembered because the pipeline is stopped in either case, but outputs are told only when a
    // capture was running. The flag is already false when they are called.
    const bool wasRunning = mRunning;
    mPipeline.stop();
    mRunning = false;
    if (!wasRunning)
        return;
    for (const auto &output : liveOutputs())
        output->captureSessionDidStopRunning();
}

std::vector<std::shared_ptr<BFCaptureInput>> BFCaptureSession::inputs() const
{
    return mInputs;
}

size_t BFCaptureSession::outputCount() const
{
    std::lock_guard lock(mOutputsLock);
    // The data output is counted on top of the list: a still image, a movie and a data output give
    // 2 + 1 = 3.
    return mOutputs.size() + (mDataOutput.lock() ? 1 : 0);
}

void BFCaptureSession::bf_runTimeError(const QString &text)
{
    // Posted with this session as the sender, so observers can tell sessions apart; the text
    // travels under the error key.
    platform::NotificationCenter::defaultCenter().post(kBFCaptureSessionRuntimeErrorNotification, this,
                                                       {{kBFCaptureSessionErrorKey, text}});
}

void BFCaptureSession::bf_wasInterrupted()
{
    platform::NotificationCenter::defaultCenter().post(kBFCaptureSessionWasInterruptedNotification, this);
}
