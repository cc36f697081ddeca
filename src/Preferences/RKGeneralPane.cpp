/*
 * Builds the General pane and binds its controls to the stored settings, with extra work for some
 * of them: posting notifications, calling the menu bar handler, or changing the login items.
 * Notifications carry mSender as their sender, so observers can tell where they come from. A
 * change of the tool position is not posted directly but goes through queueToolsPositionChanged,
 * which merges quick changes into one notification. The library's path is not bound here;
 * setPathString puts it in the label.
 */
#include "Preferences/RKGeneralPane.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Preferences/RKLibraryLocation.h"
#include "Preferences/RKLoginItemClient.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKSettingsBinder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace L = RKPreferenceLayout;

namespace {
QString tr_(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}
} // namespace

RKGeneralPane::RKGeneralPane(RKSettingsBinder &binder, const void *notificationSender, QWidget *parent)
    : QWidget(parent), mBinder(binder), mSender(notificationSender)
{
    setFixedSize(L::kPaneWidth, L::kGeneralPaneHeight);
    using Type = RKSettingsBinder::Type;
    using After = RKSettingsBinder::After;
    int y = 20;
    // Each call takes the current row and moves y down by 26, so the order of the calls is the
    // order on the pane.
    const auto box = [this, &y](const char *text) {
        auto *check = new QCheckBox(tr_(text), this);
        check->setGeometry(20, y, 500, L::kCheckBoxHeight);
        y += 26;
        return check;
    };
    auto &center = platform::NotificationCenter::defaultCenter();
    binder.bindCheckBox(
        box("Pref_SelectAnnotationAfterDrawing"), QStringLiteral("SelectAnnotationAfterDrawing"),
        Type::Integer,
        [this, &center](const QVariant &) {
            center.post(kSelectAnnotationAfterDrawingValueChangedNotification, mSender);
        },
        After::Always);
    binder.bindCheckBox(box("Pref_ShowRavikInMenuBar"), QStringLiteral("ShowRavikIn"), Type::Integer,
                        [this](const QVariant &value) {
                            // The handler may be unset; the setting is then bound as usual and
                            // nothing more is called.
                            if (mMenuBarHandler)
                                mMenuBarHandler(value.toInt());
                        });
    binder.bindCheckBox(box("Pref_RunHelperAfterQuit"), QStringLiteral("RunHelperAfterRavikQuit"));
    binder.bindCheckBox(box("Pref_CheckForUpdates"), QStringLiteral("CheckForUpdates"), Type::Integer,
                        [this, &center](const QVariant &value) {
                            center.post(kAutomaticUpdateStatusChangedNotification, mSender,
                                        {{kAutoUpdateStatusKey, value.toLongLong()}});
                        });
    // The login row has a fixed rectangle in the layout. Moving y to its top first makes the
    // following rows continue 26 below it, while setGeometry then replaces the default size box()
    // gave the check box.
    y = L::kLaunchHelperAtLoginCheckBox.y();
    mLogin = box("Pref_LaunchHelperAtLogin");
    mLogin->setGeometry(L::kLaunchHelperAtLoginCheckBox);
    binder.bindCheckBox(mLogin, QStringLiteral("LaunchRavikHelperAtLogin"), Type::Integer,
                        [](const QVariant &value) {
                            // Only 1 adds the login item; any other value removes it.
                            if (value.toInt() == 1)
                                addToLoginItems();
                            else
                                removeFromLoginItems();
                        });
    binder.bindCheckBox(box("Pref_ShowRavikAfterCapture"), QStringLiteral("ShowRavikAfterCapture"),
                        Type::Integer, {}, After::Always);
    mMagnifier = box("Pref_Magnifier");
    binder.bindCheckBox(mMagnifier, QStringLiteral("MagnifierEnabledState"), Type::Boolean);
    binder.bindCheckBox(box("Pref_RememberSelection"), QStringLiteral("RememberLastSelection"));
    binder.bindCheckBox(box("Pref_SaveWebArchive"), QStringLiteral("SaveWebArchiveState"), Type::Boolean);

    auto *toolsLabel = new QLabel(tr_("Pref_ToolPosition"), this);
    toolsLabel->setGeometry(20, y + 4, 90, 20);
    auto *tools = new QButtonGroup(this);
    const char *sides[] = {"Pref_ToolPositionLeft", "Pref_ToolPositionRight"};
    for (int column = 0; column < 2; ++column) {
        auto *radio = new QRadioButton(tr_(sides[column]), this);
        radio->setGeometry(120 + column * 110, y + 4, 100, 20);
        // The id is the column, 0 for left and 1 for right, at x 120 and 230. The queued
        // notification carries this setting's value as its column.
        tools->addButton(radio, column);
    }
    binder.bindButtonGroup(tools, QStringLiteral("ToolPosition"),
                           [this](const QVariant &value) { queueToolsPositionChanged(value.toLongLong()); });

    auto *libraryLabel = new QLabel(tr_("Library_Location_Label"), this);
    // Placed from the button's rectangle, 34 above it, so the label and path move along when the
    // layout moves the button.
    libraryLabel->setGeometry(20, L::kNewLibraryButton.y() - 34, 90, 24);
    mLocation = new QLabel(this);
    mLocation->setGeometry(120, L::kNewLibraryButton.y() - 34, 420, 24);
    mLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mNewLibrary = new QPushButton(tr_("New_Library"), this);
    mNewLibrary->setGeometry(L::kNewLibraryButton);
    mChooseLibrary = new QPushButton(tr_("Choose_Library"), this);
    mChooseLibrary->setGeometry(L::kChooseLibraryButton);
}

void RKGeneralPane::setPathString(const QString &libraryPath)
{
    const QString shown = RKLibraryLocation::displayedLocation(libraryPath);
    mLocation->setText(shown);
    // The label is only 420 wide and does not wrap, so the tooltip gives the whole of a longer
    // path.
    mLocation->setToolTip(shown);
}

void RKGeneralPane::queueToolsPositionChanged(qint64 column)
{
    // Posted once the event loop is idle, and once for any number of changes before then.
    mPendingColumn = column;
    // The newest column is already stored at this point, so the waiting timer picks it up: a
    // change to 1 and then to 0 before it fires gives one notification, with 0.
    if (mToolsPositionPending)
        return;
    mToolsPositionPending = true;
    // With the pane as the timer's context, the call is dropped if the pane is destroyed before it
    // fires.
    QTimer::singleShot(0, this, [this] {
        // Cleared before posting, so a change made while observers are being told starts a new
        // timer instead of being lost.
        mToolsPositionPending = false;
        platform::NotificationCenter::defaultCenter().post(kToolsPositionChanged, mSender,
                                                           {{kToolsPositionKey, mPendingColumn}});
    });
}
