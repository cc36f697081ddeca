#pragma once

#include "Platform/Media/MovieExport.h"

#include <QDialog>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

// Exports a movie file into a new file: a save question on the base window, optionally with a choice of
// format (the movie unchanged, a resolution, a device or a web size), then the export on a thread of its
// own with a progress sheet once it takes longer than half a second, which can cancel it. A failed export
// offers to try again. The same class writes the trimmed part of a movie for the trim helper.
class RKVideoExportHandler : public QObject {
    Q_OBJECT

public:
    // The completion's status when the save question was cancelled.
    static constexpr qint64 kSavePanelCancelled = std::numeric_limits<qint64>::max();
    using Completion = std::function<void(qint64 status)>;

    static std::shared_ptr<RKVideoExportHandler> exportHandler();
    RKVideoExportHandler();
    ~RKVideoExportHandler() override;

    QWidget *baseWindow() const { return mBaseWindow; }
    void setBaseWindow(QWidget *window) { mBaseWindow = window; }
    const QString &videoURL() const { return mVideoURL; }
    void setVideoURL(const QString &path);
    const QStringList &tags() const { return mTags; }
    void setTags(const QStringList &tags) { mTags = tags; }
    bool showFormats() const { return mShowFormats; }
    void setShowFormats(bool flag) { mShowFormats = flag; }

    QStringList availablePresets() const { return mAvailablePresets; }
    QStringList availableFileTypes() const;
    const QString &selectedPreset() const { return mSelectedPreset; }
    void setSelectedPreset(const QString &preset);
    const QString &selectedFileType() const { return mSelectedFileType; }
    void setSelectedFileType(const QString &type);

    // The format table, by localised title.
    static QString formatKeyForFormat(const QString &title);
    QString presetForFormat(const QString &title) const;
    static QString descriptionForFormat(const QString &title);
    static QStringList extensionsForFileType(const QString &type);

    void exportVideo();
    void exportVideoWithTrim(bool trim, platform::MovieTimeRange range, Completion completion = {});
    void exportVideoToURL(const QString &path, bool trim, platform::MovieTimeRange range,
                          Completion completion);

    void changeExportFormat();
    void cancelExport();

    // The sheets and controls, for tests.
    QFileDialog *savePanel() const { return mSavePanel; }
    QWidget *accessoryView() const { return mAccessoryView; }
    QComboBox *formatsPopUp() const { return mFormatsPopUp; }
    QWidget *webFormatsView() const { return mWebFormatsView; }
    QWidget *descriptionView() const { return mDescriptionView; }
    QLabel *formatDescription() const { return mFormatDescription; }
    QRadioButton *cellularWebFormatCell() const { return mCellularWebFormatCell; }
    QRadioButton *wifiWebFormatCell() const { return mWifiWebFormatCell; }
    QDialog *progressPanel() const { return mProgressPanel; }
    QProgressBar *progressBar() const { return mProgressBar; }
    platform::MovieExport *exportSession() const { return mExportSession.get(); }

private:
    void loadNib();
    void loadAvailableFormats();
    void showFormat(const QString &title);
    void showProgress();
    void updateProgress();
    void exportEnded(const QString &path, bool trim, platform::MovieTimeRange range, Completion completion);
    void endProgressSheet();

    QPointer<QWidget> mBaseWindow;
    QString mVideoURL;
    QStringList mAvailablePresets;
    QString mSelectedPreset;
    QString mSelectedFileType;
    QStringList mTags;
    bool mShowFormats = false;
    std::unique_ptr<platform::MovieExport> mExportSession;

    // Made at start, shown on the base window as it is needed.
    QPointer<QFileDialog> mSavePanel;
    QPointer<QWidget> mAccessoryView;
    QComboBox *mFormatsPopUp = nullptr;
    QWidget *mWebFormatsView = nullptr;
    QRadioButton *mCellularWebFormatCell = nullptr;
    QRadioButton *mWifiWebFormatCell = nullptr;
    QRadioButton *mBroadbandWebFormatCell = nullptr;
    QButtonGroup *mWebSubFormats = nullptr;
    QWidget *mDescriptionView = nullptr;
    QLabel *mFormatDescription = nullptr;
    QPointer<QDialog> mProgressPanel;
    QProgressBar *mProgressBar = nullptr;
    QPushButton *mCancelButton = nullptr;
    QTimer mProgressTimer;
};
