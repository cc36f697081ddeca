#include "Library/Views/RKStatusViewHandler.h"

#include "Platform/Foundation/Bundle.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

RKStatusViewHandler::RKStatusViewHandler(QWidget *parent)
    : QWidget(parent),
      mAddButton(makeButton(QStringLiteral("plus_up"), QStringLiteral("addCollectionButton"))),
      mSettingsButton(makeButton(QStringLiteral("settings_up"), QStringLiteral("collectionSettingsButton")))
{
    setObjectName(QStringLiteral("sourceListStatusBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(mAddButton);
    layout->addWidget(mSettingsButton);
    layout->addStretch();
}

QToolButton *RKStatusViewHandler::makeButton(const QString &image, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(QIcon(platform::Bundle::mainBundle().pathForResource(image, QStringLiteral("svg"))));
    button->setIconSize(QSize(16, 16));
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    connect(menu, &QMenu::aboutToShow, this, &RKStatusViewHandler::menuAboutToShow);
    button->setMenu(menu);
    return button;
}

void RKStatusViewHandler::fill(QMenu *menu, const QList<QAction *> &actions)
{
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

void RKStatusViewHandler::validateAddButton(bool enabled)
{
    mAddButton->setEnabled(enabled);
}

void RKStatusViewHandler::validateSettingsButton(bool enabled)
{
    mSettingsButton->setEnabled(enabled);
}
