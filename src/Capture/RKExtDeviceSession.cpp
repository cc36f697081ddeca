/*
 * Ties the streaming view to the capture run: the view is set before the start and cleared after
 * the stop, so overrides of both can use it.
 */
#include "Capture/RKExtDeviceSession.h"

void RKExtDeviceSession::startStreamingInView(QWidget *view)
{
    mStreamingView = view;
    startRunningCaptureSession();
}

void RKExtDeviceSession::terminateCaptureSession()
{
    stopRunningCaptureSession();
    mStreamingView = nullptr;
}

void RKExtDeviceSession::startRunningCaptureSession()
{
    mIsRecording = false;
}

void RKExtDeviceSession::stopRunningCaptureSession()
{
    if (mIsRecording)
        stopRecording();
}
