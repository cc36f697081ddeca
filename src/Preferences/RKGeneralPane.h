#pragma once

#include "Global Declarations/RKUpdateNotifications.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class RKSettingsBinder;

inline const QString kSelectAnnotationAfterDrawingValueChangedNotification =
    QStringLiteral("SelectAnnotationAfterDrawingValueChangedNotification");
inline const QString kToolsPositionChanged = QStringLiteral("ToolsPositionChanged");
inline const QString kToolsPositionKey = QStringLiteral("ToolsPositionKey");

// The General pane: application behaviour, the helper's login item and the library's location with its
// two commands.
class RKGeneralPane : public QWidget {
    Q_OBJECT

public:
    RKGeneralPane(RKSettingsBinder &binder, const void *notificationSender, QWidget *parent = nullptr);

    // The application shows or removes its tray item.
    void setMenuBarHandler(std::function<void(int state)> handler) { mMenuBarHandler = std::move(handler); }
    // Shows the library's place (and its tool tip).
    void setPathString(const QString &libraryPath);
    QCheckBox *magnifierCheckBox() const { return mMagnifier; }
    QCheckBox *loginCheckBox() const { return mLogin; }
    QPushButton *newLibraryButton() const { return mNewLibrary; }
    QPushButton *chooseLibraryButton() const { return mChooseLibrary; }
    QLabel *locationField() const { return mLocation; }

private:
    void queueToolsPositionChanged(qint64 column);

    RKSettingsBinder &mBinder;
    const void *mSender;
    std::function<void(int)> mMenuBarHandler;
    QCheckBox *mMagnifier = nullptr;
    QCheckBox *mLogin = nullptr;
    QLabel *mLocation = nullptr;
    QPushButton *mNewLibrary = nullptr;
    QPushButton *mChooseLibrary = nullptr;
    bool mToolsPositionPending = false;
    qint64 mPendingColumn = 0;
};
