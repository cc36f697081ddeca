#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"

#include <QObject>
#include <memory>

class PolishedWindow;
class RKDocument;
class RKEditorView;
class RKEditorViewController;

inline const QString kRavikQuitNotification = QStringLiteral("kRavikQuitNotification");

// The views of the main window. Of its layouts only the editor exists yet: the editor's content view
// shows the engine's active document as soon as it has loaded, whatever made it active (a capture, a
// document the helper saved, a selection).
class RKMainUIController : public QObject, public RKMainUIControllerProtocol {
    Q_OBJECT

public:
    static constexpr int kEditorWithToolsAndLibraryLayout = 45;

    explicit RKMainUIController(PolishedWindow *window);
    ~RKMainUIController() override;

    RKEditorViewController *editorViewController() const { return mEditorViewController.get(); }
    RKEditorView *editorView() const { return mEditorView; }
    int windowLayout() const { return mWindowLayout; }

    // What the editor asks of the window.
    int currentWindowLayout() const override { return mWindowLayout; }
    bool isApplicationRunningInFullScreen() const override { return false; }
    QWidget *applicationWindow() const override;

    // The quit sequence's steps of this controller.
    bool isRecording() const { return false; }
    void stopTitleEditing() {}
    void saveToUserDefaults();
    void applicationWillTerminate() {}
    void cancelRunningSession() {}

private:
    void activeDocumentIsReady(const platform::Notification &notification);
    void windowLayoutChanged(const platform::Notification &notification);

    PolishedWindow *mWindow;
    std::unique_ptr<RKEditorViewController> mEditorViewController;
    RKEditorView *mEditorView = nullptr;
    int mWindowLayout = kEditorWithToolsAndLibraryLayout;
};
