/*
 * Builds a bar of three icon buttons: two open menus filled from outside, the third only emits a
 * signal. Each menu announces that it is about to open, so the listener can update the actions
 * before they are seen. The pictures follow the window's active state: updateImages runs once at
 * construction and again from the activation watcher's callback.
 */
#include "Library/Views/RKStatusViewHandler.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "UI/RKActivationWatcher.h"
#include "UI/RKActiveWindow.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {
// Dynamic property with the name of the picture a button shows; updateImages writes it and
// imageName reads it back.
const char *const kImageName = "imageName";
} // namespace

// Calling makeButton from the initializers works because the QWidget base already exists and the
// method reads no member of this class.
RKStatusViewHandler::RKStatusViewHandler(QWidget *parent)
    : QWidget(parent), mAddButton(makeButton(QStringLiteral("addCollectionButton"))),
      mSettingsButton(makeButton(QStringLiteral("collectionSettingsButton"))),
      mInfoButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("sourceListStatusBar"));
    mInfoButton->setObjectName(QStringLiteral("sourceListInfoButton"));
    mInfoButton->setAutoRaise(true);
    mInfoButton->setIconSize(QSize(16, 16));
    mInfoButton->setToolTip(platform::localized(QStringLiteral("SHOW_INFO_TOOLTIP")));
    connect(mInfoButton, &QToolButton::clicked, this, &RKStatusViewHandler::infoRequested);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(mAddButton);
    layout->addWidget(mSettingsButton);
    // The stretch pushes the info button to the far end.
    layout->addStretch();
    layout->addWidget(mInfoButton);
    new RKActivationWatcher(this, [this] { updateImages(); });
    updateImages();
}

// A window not yet shown counts as active, so a bar built before its window appears starts with
// the "_up" pictures.
void RKStatusViewHandler::updateImages()
{
    // An inactive window shows the pale pictures, whether or not the buttons are enabled.
    const bool inactive = window()->isVisible() && !RKActiveWindow::isKey(this);
    const QString suffix = inactive ? QStringLiteral("_disabled") : QStringLiteral("_up");
    const auto show = [](QToolButton *button, const QString &name) {
        // Skips the bundle lookup and icon loading when nothing changes. On the first run the
        // property is unset and reads as an empty string, so the picture is loaded.
        if (button->property(kImageName).toString() == name)
            return;
        button->setProperty(kImageName, name);
        const platform::Bundle &bundle = platform::Bundle::mainBundle();
        QString file = bundle.pathForResource(name, QStringLiteral("svg"));
        // SVG is preferred, and PNG is tried only when the bundle has no SVG of that name.
        if (file.isEmpty())
            file = bundle.pathForResource(name, QStringLiteral("png"));
        button->setIcon(QIcon(file));
    };
    show(mAddButton, QStringLiteral("plus") + suffix);
    show(mSettingsButton, QStringLiteral("settings") + suffix);
    show(mInfoButton, inactive ? QStringLiteral("info_disabled") : QStringLiteral("info_up"));
}

QString RKStatusViewHandler::imageName(const QToolButton *button)
{
    return button ? button->property(kImageName).toString() : QString();
}

QToolButton *RKStatusViewHandler::makeButton(const QString &name)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setPopupMode(QToolButton::InstantPopup);
    // setMenu doesn't take ownership, so the button is made the menu's parent to have it deleted
    // along.
    auto *menu = new QMenu(button);
    // Both menus raise the same signal without an argument, so a listener has to prepare the
    // actions of both.
    connect(menu, &QMenu::aboutToShow, this, &RKStatusViewHandler::menuAboutToShow);
    button->setMenu(menu);
    return button;
}

void RKStatusViewHandler::fill(QMenu *menu, const QList<QAction *> &actions)
{
    // clear() deletes actions the menu itself owns, such as the separators added below. Actions
    // passed in must therefore have another owner, or the next refill would destroy them.
    menu->clear();
    for (QAction *action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
}

void RKStatusViewHandler::setAddMenuActions(const QList<QAction *> &actions)
{
    fill(mAddButton->menu(), actions);
}

void RKStatusViewHandler::setSettingsMenuActions(const QList<QAction *> &actions)
{
    fill(mSettingsButton->menu(), actions);
}

// A disabled button can't open its menu and so never raises menuAboutToShow; enabling it again has
// to be triggered from elsewhere.
void RKStatusViewHandler::validateAddButton(bool enabled)
{
    mAddButton->setEnabled(enabled);
}

void RKStatusViewHandler::validateSettingsButton(bool enabled)
{
    mSettingsButton->setEnabled(enabled);
}
