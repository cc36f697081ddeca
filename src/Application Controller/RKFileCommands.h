#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include <QFileDialog>

class QDialog;
class QWidget;
class RKMainMenu;
class RKMainUIController;

// The File menu's commands: Open (pictures, movies and documents imported into the library), and on the
// document shown Save (in place, in its package), Revert to Original (after a question that can be turned
// off) and Import from Clipboard.
class RKFileCommands : public QObject {
    Q_OBJECT

public:
    explicit RKFileCommands(RKMainUIController &controller);
    ~RKFileCommands() override;

    void installIn(RKMainMenu &menu);
    // Where opened files go: the library's import unless replaced.
    using Importer = std::function<void(const QStringList &files)>;
    void setImporter(Importer importer) { mImporter = std::move(importer); }

    void open();
    // The chosen files into the library; those that cannot be read are reported and left out.
    void openFiles(const QStringList &files);
    void save();
    void revertToOriginal();
    void importFromClipboard();
    // The Revert question while it is up.
    QDialog *revertQuestion() const { return mRevertQuestion; }
    // The Open question while it is up.
    QFileDialog *openQuestion() const { return mOpenQuestion; }

private:
    bool openAllowed() const;
    bool saveAllowed() const;
    bool windowAllowsCommands() const;
    void handleAcceptAction();

    RKMainUIController &mController;
    QPointer<QDialog> mRevertQuestion;
    QPointer<QFileDialog> mOpenQuestion;
    QPointer<QFileDialog> mClosedOpenQuestion;
    Importer mImporter;
};
