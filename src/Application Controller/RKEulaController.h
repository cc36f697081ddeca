#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include <QDialog>
#include <QLabel>

// The licence agreement shown before the first start of each version: agreeing lets the start go on,
// declining ends the program, and the agreement can be saved as a PDF file to the desktop folder. Closing
// the window or pressing Escape declines: a program without its window would hold the one-instance lock
// and every later launch would hand over to it.
class RKEulaController : public QObject {
    Q_OBJECT

public:
    // Where the PDF goes when the desktop folder exists; replaceable in tests.
    using DesktopFolder = std::function<QString()>;

    RKEulaController();
    ~RKEulaController() override;

    // Whether the running version still needs the user's agreement: every launch but a same-version one.
    static bool didAgreeForEULA();
    void handleEULAWithCompletionHandler(std::function<void(bool agreed)> completion);
    bool isULAVisible() const { return isEULAWindowVisible; }
    QDialog *window() const { return mWindow; }
    QLabel *versionField() const { return mVersionField; }

    void agree();
    void decline();
    // Copies the agreement's PDF into the desktop folder; a file of that name already there is kept.
    // Answers whether a copy was made.
    bool savePDF();
    void setDesktopFolder(DesktopFolder folder) { mDesktopFolder = std::move(folder); }

private:
    void finish(bool agreed);

    QPointer<QDialog> mWindow;
    QPointer<QLabel> mVersionField;
    std::function<void(bool)> eulaCompletion;
    DesktopFolder mDesktopFolder;
    bool isEULAWindowVisible = false;
};
