/*
 * Keeps three menus as plain data: the status menu, the recording menu and the device recording
 * menu. Commands are found by tag, and tags have meaning only within their own menu. Methods that
 * alter what is shown mostly end in changed(), which calls the listener if one is set. The
 * recording menu also serves as state, since whether its pause item is hidden is what
 * recordingState() reports. Two positions matter: the duration comes first in the recording menu
 * and the quit item last in the status menu.
 */
#include "Helper/RKHelperStatusMenus.h"

#include "Global Declarations/StringServices.h"

namespace {

constexpr qint64 kCommandModifier = 0x100000;
constexpr qint64 kDeviceDurationTag = 0;

// Returns the first match, or null. The pointer points into the list, so it must not be kept
// across an insertion or removal there.
RKLinkMenuItem *itemWithTag(RKLinkMenu &menu, qint64 tag)
{
    for (RKLinkMenuItem &item : menu.items)
        if (item.tag == tag)
            return &item;
    return nullptr;
}

} // namespace

RKHelperStatusMenus::RKHelperStatusMenus()
{
    // The commands the code knows by tag; the last item is the quit item.
    mStatusMenu.title = QStringLiteral("Ravik");
    const struct {
        qint64 tag;
        const char *title;
    } items[] = {{5, "Show Ravik"},
                 {6, "Capture Full Screen"},
                 {1, "Capture Selection"},
                 {3, "Capture Window"},
                 {7, "Capture Menu"},
                 {20, "Snap active browser URL"},
                 {21, "Open current URL in Ravik"},
                 {8, "Record Full Screen"},
                 {9, "Record Selection"},
                 {50, "Preferences…"},
                 {51, "About Ravik"},
                 {55, "Check for Updates…"},
                 {60, "Import Files…"},
                 {0, "Quit Ravik"}};
    // The titles go through fromUtf8 because some contain an ellipsis character outside ASCII.
    for (const auto &item : items)
        mStatusMenu.items.append(
            RKLinkMenuItem{item.tag, QString::fromUtf8(item.title), QString(), 0, false});
    // The quit item is reached by its place here and in the methods for its key, so a new command
    // must go above it.
    mStatusMenu.items.last().keyEquivalent = QStringLiteral("q");
    mStatusMenu.items.last().keyEquivalentModifierMask = kCommandModifier;
    mRecordStatusMenu.title = QStringLiteral("Recording");
    // Resume starts hidden and Pause shown, which recordingState() reads as 0. The first item has
    // an empty title until a duration is set.
    mRecordStatusMenu.items = {RKLinkMenuItem{0, QString(), QString(), 0, false},
                               RKLinkMenuItem{6, QStringLiteral("Stop Recording"), QString(), 0, false},
                               RKLinkMenuItem{1, QStringLiteral("Pause Recording"), QString(), 0, false},
                               RKLinkMenuItem{2, QStringLiteral("Resume Recording"), QString(), 0, true}};
    // The duration first (shown, not chosen), then saving and cancelling the main application's recording.
    mExtDeviceRecordMenu.title = QStringLiteral("Device Recording");
    mExtDeviceRecordMenu.items = {
        RKLinkMenuItem{0, StringServices::timeFormatFromInterval(0), QString(), 0, false},
        RKLinkMenuItem{1, QStringLiteral("Save Recording"), QString(), 0, false},
        RKLinkMenuItem{2, QStringLiteral("Cancel Recording"), QString(), 0, false}};
}

void RKHelperStatusMenus::changed() const
{
    if (mChanged)
        mChanged();
}

const RKLinkMenu &RKHelperStatusMenus::menu(Kind kind) const
{
    switch (kind) {
    case Kind::Record:
        return mRecordStatusMenu;
    case Kind::DeviceRecord:
        return mExtDeviceRecordMenu;
    case Kind::Status:
        break;
    }
    // Reached for Kind::Status, and also keeps a return on every path for a value outside the
    // enumeration.
    return mStatusMenu;
}

// Edits made through the returned pointer do not tell the listener by themselves.
RKLinkMenuItem *RKHelperStatusMenus::statusItem(qint64 tag)
{
    return itemWithTag(mStatusMenu, tag);
}

RKLinkMenuItem *RKHelperStatusMenus::recordItem(qint64 tag)
{
    return itemWithTag(mRecordStatusMenu, tag);
}

void RKHelperStatusMenus::setItemShown(bool shown)
{
    mItemShown = shown;
    changed();
}

void RKHelperStatusMenus::hideUnusedOptions(bool hide)
{
    mUnusedOptionsHidden = hide;
    // Tags without an item in the menu simply match nothing. Of the items built in the
    // constructor, 20, 21, 50, 51 and 55 are affected, while the capture and record commands, the
    // import item and the quit item stay as they are.
    static const QList<qint64> tags = {20, 21, 50, 101, 102, 51, 104, 103, 55, 56};
    for (RKLinkMenuItem &item : mStatusMenu.items) {
        if (tags.contains(item.tag))
            item.hidden = hide;
    }
    changed();
}

// Shows one of Pause (1) and Resume (2) and hides the other: tag 2 hides Pause and shows Resume. A
// tag that is neither hides both. Stop Recording is not touched.
void RKHelperStatusMenus::showRecordItem(int32_t tag)
{
    for (RKLinkMenuItem &item : mRecordStatusMenu.items)
        if (item.tag == 1 || item.tag == 2)
            item.hidden = item.tag != tag;
    changed();
}

// Derived from the menu, with no field of its own: after showRecordItem(1) Pause is visible and
// this gives 0, after showRecordItem(2) it is hidden and this gives 1. Without a Pause item the
// answer is 0.
int RKHelperStatusMenus::recordingState() const
{
    for (const RKLinkMenuItem &item : mRecordStatusMenu.items)
        if (item.tag == 1)
            return item.hidden ? 1 : 0;
    return 0;
}

void RKHelperStatusMenus::ensureDurationItem()
{
    if (mRecordStatusMenu.items.isEmpty() || mRecordStatusMenu.items.first().tag != 0 ||
        !mRecordStatusMenu.items.first().title.isEmpty())
        mRecordStatusMenu.items.prepend(RKLinkMenuItem{0, QString(), QString(), 0, false});
}

// Writes to the first item without looking at its tag, so the duration item has to be in place
// before this is called.
void RKHelperStatusMenus::setDurationTitle(const QString &title)
{
    if (mRecordStatusMenu.items.isEmpty())
        return;
    mRecordStatusMenu.items.first().title = title;
    changed();
}

void RKHelperStatusMenus::setDeviceDurationTitle(const QString &title)
{
    for (RKLinkMenuItem &item : mExtDeviceRecordMenu.items) {
        // Compared first, so a tick that yields the same text does not tell the listener again.
        if (item.tag == kDeviceDurationTag && item.title != title) {
            item.title = title;
            changed();
        }
    }
}

// Saves the quit item's key and clears it in the menu. It saves whatever the item holds at that
// moment, so each call should be followed by restoreQuitKey() or forgetQuitKey() before the next
// one.
void RKHelperStatusMenus::setQuitKeyAside()
{
    if (mStatusMenu.items.isEmpty())
        return;
    RKLinkMenuItem &quit = mStatusMenu.items.last();
    quitKeyEquivalent = quit.keyEquivalent;
    quitKeyModifier = quit.keyEquivalentModifierMask;
    mHasQuitKeyEquivalent = true;
    quit.keyEquivalent.clear();
    quit.keyEquivalentModifierMask = 0;
}

void RKHelperStatusMenus::restoreQuitKey()
{
    // A flag marks that a key was set aside, because the saved key could itself be empty. Without
    // it, restoring would overwrite the current key with nothing.
    if (!mHasQuitKeyEquivalent || mStatusMenu.items.isEmpty())
        return;
    mStatusMenu.items.last().keyEquivalent = quitKeyEquivalent;
    mStatusMenu.items.last().keyEquivalentModifierMask = quitKeyModifier;
    mHasQuitKeyEquivalent = false;
    quitKeyEquivalent.clear();
    changed();
}

// Drops the saved key without putting it back, so a later restoreQuitKey() does nothing and the
// item keeps the key it has now. The saved modifier can stay, as it is read only while the flag is
// set.
void RKHelperStatusMenus::forgetQuitKey()
{
    mHasQuitKeyEquivalent = false;
    quitKeyEquivalent.clear();
}
