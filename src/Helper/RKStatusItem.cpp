#include "Helper/RKStatusItem.h"

#include "Helper/CaptureAppDelegate.h"
#include "Helper/StatusSpotlightController.h"

#include <QAction>
#include <QFileDialog>
#include <QIcon>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace O = RKCaptureProcessOwner;

namespace {
constexpr qint64 kImportTag = 60;
}

namespace {

// Drawn here, so the helper needs no picture files: a camera-like square, red while recording, with a
// brighter glow frame for blinking, and two bars when paused.
QIcon statusImage(int type)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor body = type == 0   ? QColor(60, 60, 60)
                        : type == 3 ? QColor(200, 140, 0)
                                    : QColor(200, 30, 30);
    painter.setBrush(body);
    painter.setPen(type == 2 ? QPen(QColor(255, 120, 120), 2) : Qt::NoPen);
    painter.drawRoundedRect(QRectF(3, 5, 16, 12), 3, 3);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    if (type == 3) {
        painter.drawRect(QRectF(8, 8, 2, 6));
        painter.drawRect(QRectF(12, 8, 2, 6));
    } else {
        painter.drawEllipse(QPointF(11, 11), 3, 3);
    }
    return QIcon(pixmap);
}

QKeySequence shortcutFor(const RKLinkMenuItem &item)
{
    if (item.keyEquivalent.isEmpty())
        return {};
    int key = 0;
    const QChar c = item.keyEquivalent.front();
    switch (c.unicode()) {
    case 27:
        key = Qt::Key_Escape;
        break;
    case 13:
        key = Qt::Key_Return;
        break;
    case 9:
        key = Qt::Key_Tab;
        break;
    case 3:
        key = Qt::Key_Enter;
        break;
    case 32:
        key = Qt::Key_Space;
        break;
    default:
        key = QKeySequence(item.keyEquivalent).isEmpty() ? 0 : QKeySequence(item.keyEquivalent)[0].key();
        break;
    }
    if (!key)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (item.keyEquivalentModifierMask & 0x20000)
        modifiers |= Qt::ShiftModifier;
    if (item.keyEquivalentModifierMask & 0x40000)
        modifiers |= Qt::ControlModifier;
    if (item.keyEquivalentModifierMask & 0x80000)
        modifiers |= Qt::AltModifier;
    if (item.keyEquivalentModifierMask & 0x100000)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

} // namespace

RKStatusItem::RKStatusItem(CaptureAppDelegate &delegate) : mDelegate(delegate)
{
    mBlink = new QTimer(this);
    mBlink->setInterval(500);
    connect(mBlink, &QTimer::timeout, this, [this] {
        imageIndex = imageIndex == 1 ? 0 : 1;
        updateStatusBarImage(imageIndex == 0 ? 1 : 2);
    });
    refresh();
}

RKStatusItem::~RKStatusItem() = default;

QString RKStatusItem::commandForStatusTag(qint64 tag, bool isLastItem)
{
    if (isLastItem)
        return O::quitRavik;
    switch (tag) {
    case 5:
        return O::ShowRavik;
    case 1:
    case 3:
    case 6:
    case 7:
        return O::captureImage;
    case 8:
    case 9:
        return O::screenRecord;
    case 20:
        return O::captureURLFromActiveBrowser;
    case 21:
        return O::openActiveBrowserURLInRavik;
    case 50:
        return O::Preferences;
    case 51:
        return O::aboutRavik;
    case 55:
        return O::manualUpdate;
    default:
        return {};
    }
}

QString RKStatusItem::commandForRecordTag(qint64 tag)
{
    switch (tag) {
    case 6:
        return O::stopRecording;
    case 1:
    case 2:
        return O::pauseOrResumeRecording;
    default:
        return {};
    }
}

void RKStatusItem::fill(QMenu &menu, const RKLinkMenu &model, bool isStatusMenu)
{
    menu.clear();
    menu.setTitle(model.title);
    for (qsizetype i = 0; i < model.items.size(); ++i) {
        const RKLinkMenuItem item = model.items.at(i);
        if (isStatusMenu && i == model.items.size() - 1)
            menu.addSeparator();
        QAction *action = menu.addAction(item.title);
        action->setData(item.tag);
        action->setVisible(!item.hidden);
        action->setShortcut(shortcutFor(item));
        const QString command = isStatusMenu ? commandForStatusTag(item.tag, i == model.items.size() - 1)
                                             : commandForRecordTag(item.tag);
        action->setEnabled(!command.isEmpty());
        if (!command.isEmpty())
            connect(action, &QAction::triggered, this,
                    [this, command, item] { mDelegate.menuCommand(command, &item); });
    }
}

void RKStatusItem::refresh()
{
    fill(mStatusMenu, mDelegate.statusMenu(), true);
    fill(mRecordMenu, mDelegate.recordStatusMenu(), false);
    const bool wanted = mDelegate.isStatusItemShown();
    if (wanted && !mTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        mTray = new QSystemTrayIcon(statusImage(mImageType), this);
        mTray->setContextMenu(&mStatusMenu);
        mTray->setToolTip(QStringLiteral("Ravik"));
        mTray->show();
    } else if (!wanted && mTray) {
        mTray->hide();
        delete mTray;
        mTray = nullptr;
    }
}

void RKStatusItem::showSpotlight()
{
    mSpotlight = std::make_unique<StatusSpotlightController>();
    const QRect tray = mTray ? mTray->geometry() : QRect();
    mSpotlight->showSpotlightAtPoint(QPoint(tray.x(), tray.y() + tray.height() / 2));
}

bool RKStatusItem::isShown() const
{
    return mTray != nullptr;
}

void RKStatusItem::updateStatusBarImage(int type)
{
    mImageType = type;
    if (mTray)
        mTray->setIcon(statusImage(type));
}

void RKStatusItem::startAnimating()
{
    mBlink->start();
}

void RKStatusItem::stopAnimating()
{
    mBlink->stop();
}

bool RKStatusItem::isAnimating() const
{
    return mBlink->isActive();
}
