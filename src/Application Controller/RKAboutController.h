#pragma once

#include <QObject>
#include <QPointer>

#include <QDialog>
#include <QLabel>
#include <QPixmap>

// The About window: the program's name, picture and version. One controller for the program; the helper's
// tray item reaches it over the link as the Ravik menu's item does.
class RKAboutController : public QObject {
    Q_OBJECT

public:
    RKAboutController();
    ~RKAboutController() override;

    // The program's controller, once made (the link's About command goes to it).
    static RKAboutController *sharedController() { return g_AbtHandler; }

    void showAboutWindow();
    // The program's picture, drawn here (also the picture of its alerts and prompts).
    static QPixmap applicationPicture();
    QDialog *aboutWindow() const { return mAboutWindow; }
    QLabel *bundleVersionField() const { return mBundleVersionField; }

private:
    inline static RKAboutController *g_AbtHandler = nullptr;
    QPointer<QDialog> mAboutWindow;
    QPointer<QLabel> mBundleVersionField;
};
