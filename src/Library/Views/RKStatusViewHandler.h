#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

// The bar under the source list: the add pull-down and the settings pull-down, both over the shared
// collection commands; the commands are checked each time a menu opens.
class RKStatusViewHandler : public QWidget {
    Q_OBJECT

public:
    explicit RKStatusViewHandler(QWidget *parent = nullptr);

    // Null stands for a separator.
    void setAddMenuActions(const QList<QAction *> &actions);
    void setSettingsMenuActions(const QList<QAction *> &actions);
    void validateAddButton(bool enabled);
    void validateSettingsButton(bool enabled);
    QToolButton *addButton() const { return mAddButton; }
    QToolButton *settingsButton() const { return mSettingsButton; }
    QToolButton *infoButton() const { return mInfoButton; }
    // The name of the picture a button shows.
    static QString imageName(const QToolButton *button);

signals:
    void menuAboutToShow();
    // The info button was pressed: the selected documents' information is asked for.
    void infoRequested();

private:
    QToolButton *makeButton(const QString &name);
    // The active window's pictures or the inactive one's.
    void updateImages();
    static void fill(QMenu *menu, const QList<QAction *> &actions);

    QToolButton *mAddButton;
    QToolButton *mSettingsButton;
    QToolButton *mInfoButton;
};
