#pragma once

#include "Library/RKDatabaseBuilderDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class RKOrganizerHandler;

// The browser's one progress sheet for long library work (import, duplicate, copy, cut, paste, adding to
// the image, the database build): a label with the current item and the total, a bar and, for imports, a
// cancel button. A run keeps its first failure and reports it when the run ends, whatever came after.
// Main thread only, except databaseBuildProgressType.
class RKBrowserProgress : public QObject, public RKDatabaseBuilderDelegate {
    Q_OBJECT

public:
    // The types of work, as the organizer reports them.
    enum Type {
        kImport = 0,
        kExport = 1,
        kDuplicate = 2,
        kAddImage = 4,
        kDatabaseBuild = 5,
        kCopy = 6,
        kPaste = 7,
        kCut = 8,
        kPackageLibrary = 9
    };
    // The bar counts in thousandths, so that a single file's import can creep.
    static constexpr int kScale = 1000;
    // Told when a run ended by its count: the first failing code of the run (0 when none) and the last
    // report.
    using RunEnded = std::function<void(int firstError, const QVariantMap &lastReport)>;

    RKBrowserProgress(RKOrganizerHandler *organizer, QWidget *window, QObject *parent = nullptr);
    ~RKBrowserProgress() override;

    void setRunEnded(RunEnded ended) { mRunEnded = std::move(ended); }
    // The files of the import under way; one file makes the bar creep.
    void setImportPaths(const QStringList &paths) { mData = paths; }
    const QStringList &importPaths() const { return mData; }

    void putUpProgressBarSheet(double minimum, double maximum, double current, int type);
    void incrementProgress(int type);
    void updateProgressString(int type);
    // A single file's import has no steps to count: the bar creeps each second until it ends.
    void startSingleFileProgress();
    void updateProgressForSingleDoc();
    // One report of the organizer's "ProgressNotification".
    void updateProgressWithInfo(const QVariantMap &info);
    // From any thread: the database build's or the library copy's progress.
    void databaseBuildProgressType(int stage, int count, int progressType) override;
    // The organizer has to stop the import.
    void stopImporting();
    // Ends the sheet whatever the count says (a run that failed before its reports).
    void endSheet();

    bool isSheetVisible() const;
    double value() const;
    double maximum() const;
    QString labelText() const;
    bool isCancelVisible() const;
    QDialog *sheet() const { return mSheet; }
    static QString labelKeyForType(int type);

private:
    void build();
    void setValue(double value);
    void updateProgressInMainThread(const QVariantMap &record);

    RKOrganizerHandler *mOrganizer;
    QPointer<QWidget> mWindow;
    QDialog *mSheet = nullptr;
    QLabel *mProgressCountDisplayTextField = nullptr;
    QProgressBar *mProgressIndicator = nullptr;
    QPushButton *mProgressCancelButton = nullptr;
    QTimer *mTimer = nullptr;
    QStringList mData;
    RunEnded mRunEnded;
    int mFirstError = 0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
