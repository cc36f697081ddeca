#include "Application Controller/RKMainUIController.h"

#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorContentView.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"

RKMainUIController::RKMainUIController(PolishedWindow *window)
    : mWindow(window), mEditorViewController(std::make_unique<RKEditorViewController>())
{
    mEditorViewController->setMainUIController(this);
    RKEditorContentView *content = mEditorViewController->contentView();
    mEditorView = content->editorView();
    window->setCentralWidget(content);

    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kSetActiveDocumentNotification, nullptr,
        [this](const platform::Notification &notification) { activeDocumentIsReady(notification); }, this);
    center.addObserver(
        WindowLayoutChanged, nullptr,
        [this](const platform::Notification &notification) { windowLayoutChanged(notification); }, this);
}

RKMainUIController::~RKMainUIController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    mEditorViewController->setMainUIController(nullptr);
}

QWidget *RKMainUIController::applicationWindow() const
{
    return mWindow;
}

void RKMainUIController::activeDocumentIsReady(const platform::Notification &notification)
{
    // Posted by the document itself when it has loaded, or with no object by the engine's operations
    // that changed what the active document shows.
    const std::shared_ptr<RKDocument> active = RKEngine::sharedEngine()->getActiveDocument();
    if (!active || (notification.object && notification.object != active.get()))
        return;
    mEditorViewController->loadDocument(active, 0);
    mEditorView->update();
}

void RKMainUIController::windowLayoutChanged(const platform::Notification &notification)
{
    mWindowLayout = notification.userInfo.value(WindowLayoutKey, mWindowLayout).toInt();
}

void RKMainUIController::saveToUserDefaults()
{
    platform::NotificationCenter::defaultCenter().post(kRavikQuitNotification, this);
}
