#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;
class RKMainMenu;
class RKMainUIController;

// The File menu's commands on the document shown: Save (in place, in its package), Revert to Original
// (after a question that can be turned off) and Import from Clipboard.
class RKFileCommands : public QObject {
    Q_OBJECT

public:
    explicit RKFileCommands(RKMainUIController &controller);
    ~RKFileCommands() override;

    void installIn(RKMainMenu &menu);

    void save();
    void revertToOriginal();
    void importFromClipboard();
    // The Revert question while it is up.
    QMessageBox *revertQuestion() const { return mRevertQuestion; }

private:
    bool saveAllowed() const;
    bool windowAllowsCommands() const;
    void handleAcceptAction();

    RKMainUIController &mController;
    QPointer<QMessageBox> mRevertQuestion;
};
