// Which of the helper's menu items the main application lets the person choose, while it is switched off
// (around one of the helper's alerts), busy with a modal window or a sheet, or setting up a recording.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Capture/RKCaptureProtocols.h"
#include "Global Declarations/RKAppStatus.h"

#include <gtest/gtest.h>

namespace {

namespace O = RKCaptureProcessOwner;

// Answers the handler's questions from two plain fields, whose initial values describe an idle
// application.
class StateShell : public RKCaptureProcessHandlerDelegate {
public:
    bool isApplicationEnabled() const override { return enabled; }
    bool hasModalWindowOrSheet() const override { return modal; }
    bool enabled = true;
    bool modal = false;
};

} // namespace

// Every row is put to four commands. Being switched off refuses them all, a modal window refuses
// capture and recording, and the recording interface refuses only a new recording. Stopping a
// recording and opening the preferences share one expected answer.
TEST(HelperMenuValidation, CapturesWaitForModalWindowsAndRecordingsAlsoForTheRecordingInterface)
{
    const struct {
        const char *state;
        bool enabled, modal, recordingInterface;
        bool capture, record, other;
    } cases[] = {
        {"idle", true, false, false, true, true, true},
        {"switched off", false, false, false, false, false, false},
        {"a modal window or sheet", true, true, false, false, false, true},
        {"the recording interface up", true, false, true, true, false, true},
    };
    auto *handler = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
    StateShell shell;
    handler->setMDelegate(&shell);
    RKAppStatus *status = RKAppStatus::appStatus();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // The handler is not told of the change, so it has to ask its delegate afresh at each
        // validation.
        shell.enabled = c.enabled;
        shell.modal = c.modal;
        // The status object is shared, so the bit is cleared as well as set; otherwise a row could
        // inherit it from earlier code.
        if (c.recordingInterface)
            status->setAppStatus(RKAppStatus::kRecordingInterfaceStatus);
        else
            status->resetAppStatus(RKAppStatus::kRecordingInterfaceStatus);
        EXPECT_EQ(handler->validateHelperMenuCommand(O::captureImage), c.capture);
        EXPECT_EQ(handler->validateHelperMenuCommand(O::screenRecord), c.record);
        EXPECT_EQ(handler->validateHelperMenuCommand(O::stopRecording), c.other);
        EXPECT_EQ(handler->validateHelperMenuCommand(O::Preferences), c.other);
    }
    // The last row leaves the bit set.
    status->resetAppStatus(RKAppStatus::kRecordingInterfaceStatus);
    // The shell lives on this function's stack while the handler is shared, so the handler must
    // let go of it before the test returns.
    handler->setMDelegate(nullptr);
}
