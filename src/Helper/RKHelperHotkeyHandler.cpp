/*
 * Registers the entries of a hot-key list with the window server and turns presses back into list
 * positions for the delegate. A press arrives as an id, which actionForEvent turns into an index
 * and handleAction passes on. Entries another program holds wait in mKeysInUse, and the timer
 * tries them again until none is left or recording stops. Entering editing mode drops the
 * registrations; leaving it only clears the flag, so registerHotKeys(true) is needed to get the
 * keys back.
 */
#include "Helper/RKHelperHotkeyHandler.h"

#include "Helper/HelperLogging.h"
#include "Helper/RKHotkeyHelperDelegate.h"
#include "Platform/WindowServer/GlobalHotKeys.h"

#include <QVariantMap>

namespace {
const QString kShortCut = QStringLiteral("ShortCut");
const QString kModifier = QStringLiteral("Modifier");
// The union of the four modifier bits tested below (0x20000, 0x40000, 0x80000 and 0x100000); other
// bits of a pressed combination are ignored when it is compared with an entry.
constexpr qint64 kModifierMask = 0x1e0000;
constexpr int kRetryIntervalMs = 2000;
} // namespace

RKHelperHotkeyHandler::RKHelperHotkeyHandler(QVariantList hotKeys, bool authorized, QString displayName)
    : mHotKeysInfo(std::move(hotKeys)), mIsAuthorized(authorized), mDisplayName(std::move(displayName))
{
    mRetryTimer.setInterval(kRetryIntervalMs);
    connect(&mRetryTimer, &QTimer::timeout, this, [this] { retryKeysInUse(); });
}

RKHelperHotkeyHandler::~RKHelperHotkeyHandler()
{
    stopRecording();
}

// Each known bit is translated on its own and unknown ones are dropped: 0x120000 gives 0x100 |
// 0x200, which is 0x300.
int RKHelperHotkeyHandler::stringRepresentationForModifier(qint64 modifiers)
{
    int bits = 0;
    if (modifiers & 0x40000)
        bits |= 0x1000;
    if (modifiers & 0x20000)
        bits |= 0x200;
    if (modifiers & 0x80000)
        bits |= 0x800;
    if (modifiers & 0x100000)
        bits |= 0x100;
    return bits;
}

void RKHelperHotkeyHandler::registerHotKeys(bool start)
{
    // Both ways register through the window server here: the keyboard-watching way of the other
    // desktop has no counterpart that takes keys away from other programs, so grabs serve both.
    if (start)
        startRecording();
    else
        stopRecording();
}

void RKHelperHotkeyHandler::startRecording()
{
    stopRecording();
    if (!mKeys) {
        mKeys = platform::GlobalHotKeys::open(mDisplayName);
        if (!mKeys) {
            qCWarning(lcHelper) << "no window server for hot keys";
            return;
        }
        // Connected only when the connection is opened; stopRecording keeps mKeys, so a restart
        // reuses it and a press is not delivered twice.
        connect(mKeys.get(), &platform::GlobalHotKeys::hotKeyPressed, this,
                [this](int id) { handleAction(actionForEvent(id)); });
    }
    mKeysInUse.clear();
    for (int i = 0; i < mHotKeysInfo.size(); ++i) {
        if (!registerEntry(i)) {
            qCWarning(lcHelper) << "hot key" << i << "is in use by another program; it is tried again";
            mKeysInUse.append(i);
        }
    }
    mRegistered = true;
    if (!mKeysInUse.isEmpty())
        mRetryTimer.start();
}

bool RKHelperHotkeyHandler::registerEntry(int index)
{
    const QVariantMap entry = mHotKeysInfo.at(index).toMap();
    const qint64 keyCode = entry.value(kShortCut, -1).toLongLong();
    // An entry without a shortcut reads as -1 and counts as done, so it is not retried. Only InUse
    // counts as failure; any other result also ends the attempts for that entry.
    return keyCode < 0 ||
           mKeys->registerHotKey(index + 1, int(keyCode), entry.value(kModifier).toLongLong()) !=
               platform::GlobalHotKeys::Result::InUse;
}

void RKHelperHotkeyHandler::retryKeysInUse()
{
    if (!mRegistered || !mKeys) {
        mRetryTimer.stop();
        return;
    }
    // Answering true removes the index from the waiting list, so a key that was just registered is
    // not registered again at the next tick.
    mKeysInUse.removeIf([this](int index) {
        if (!registerEntry(index))
            return false;
        qCInfo(lcHelper) << "hot key" << index << "is free again and taken";
        return true;
    });
    if (mKeysInUse.isEmpty())
        mRetryTimer.stop();
}

void RKHelperHotkeyHandler::stopRecording()
{
    mRetryTimer.stop();
    if (mKeys)
        mKeys->unregisterAll();
    mRegistered = false;
}

void RKHelperHotkeyHandler::setInHotkeyEditingMode(bool editing)
{
    mInHotkeyEditingMode = editing;
    // The combinations go to the main application's shortcut editor as ordinary key presses.
    if (editing && mRegistered)
        stopRecording();
}

int RKHelperHotkeyHandler::actionForEvent(int hotKeyId) const
{
    // Ids are the list position plus one: in a list of eleven, ids 1 to 11 give actions 0 to 10,
    // while 0 and 12 give -1.
    if (mInHotkeyEditingMode || hotKeyId < 1 || hotKeyId > mHotKeysInfo.size())
        return -1;
    return hotKeyId - 1;
}

int RKHelperHotkeyHandler::hotKeyActionForEvent(int keyCode, qint64 modifiers) const
{
    for (int i = 0; i < mHotKeysInfo.size(); ++i) {
        const QVariantMap entry = mHotKeysInfo.at(i).toMap();
        if (entry.value(kShortCut).toLongLong() == keyCode &&
            entry.value(kModifier).toLongLong() == (modifiers & kModifierMask))
            return i;
    }
    return -1;
}

void RKHelperHotkeyHandler::handleAction(int action)
{
    // An action of -1 is passed on like any other, so the delegate has to expect it.
    if (mDelegate)
        mDelegate->handleAction(action);
}
