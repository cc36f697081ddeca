/*
 * Lets a person choose a format and a place for a video, then exports it in the background with a
 * progress sheet. setVideoURL() comes first: it asks which presets suit the video and fills the
 * format list, and the chosen format decides the preset. exportVideo() opens the save panel, whose
 * acceptance leads to exportVideoToURL() and a fresh session. The session's end is posted back to
 * this object's thread, where exportEnded() closes the sheet, offers another try after a failure
 * and calls the completion. Late callbacks compare their session with mExportSession, so those of
 * a replaced session are ignored.
 */
#include "UI/Editor/RKVideoExportHandler.h"

#include "Platform/Foundation/Localization.h"
#include "UI/RKErrorHandler.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcVideoExport, "ravik.editor.videoexport")

namespace {

// An export that ends within this delay shows no progress sheet at all, which spares short exports
// a flashing window.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressIntervalMs = 400;

// The key serves both for lookup and, through title(), as the localization key of the shown name.
// The preset is held by address, so building the table reads no string; its value is fetched at
// lookup.
struct Format {
    const char *key;
    const QString *preset;
    const char *descriptionKey;
};

// The formats by key; "Web" picks its preset from its sub-format.
const Format kFormats[] = {
    {"Movie", &platform::kExportPresetPassthrough, "FormatMovieDescription"},
    {"480p", &platform::kExportPreset640x480, "Format480pDescription"},
    {"720p", &platform::kExportPreset1280x720, "Format720pDescription"},
    {"1080p", &platform::kExportPreset1920x1080, "Format1080pDescription"},
    {"iPod Touch & iPhone 3GS", &platform::kExportPresetM4ViPod, "FormatIPodDescription"},
    {"iPad, iPhone 4 & Apple TV", &platform::kExportPresetM4VAppleTV, "FormatAppleTVDescription"},
    {"Mac & PC", &platform::kExportPreset1920x1080, "FormatMacAndPCDescription"},
};
// Each key in these two groups must also stand in kFormats: loadAvailableFormats() uses the
// looked-up entry without testing for null.
const char *const kResolutionFormats[] = {"480p", "720p", "1080p"};
const char *const kDeviceFormats[] = {"iPod Touch & iPhone 3GS", "iPad, iPhone 4 & Apple TV"};
const QString kWebFormat = QStringLiteral("Web");

QString title(const char *key)
{
    return platform::localized(QString::fromUtf8(key));
}

// Answers null for an unknown key, and for "Web", which has no entry in the table.
const Format *formatWithKey(const QString &key)
{
    for (const Format &format : kFormats)
        if (key == QLatin1String(format.key))
            return &format;
    return nullptr;
}

} // namespace

std::shared_ptr<RKVideoExportHandler> RKVideoExportHandler::exportHandler()
{
    return std::make_shared<RKVideoExportHandler>();
}

RKVideoExportHandler::RKVideoExportHandler()
{
    loadNib();
    mProgressTimer.setInterval(kProgressIntervalMs);
    connect(&mProgressTimer, &QTimer::timeout, this, [this] { updateProgress(); });
}

RKVideoExportHandler::~RKVideoExportHandler()
{
    // The session's thread is stopped before the sheets go.
    mExportSession.reset();
    delete mSavePanel;
    delete mAccessoryView;
    delete mProgressPanel;
}

void RKVideoExportHandler::loadNib()
{
    mAccessoryView = new QWidget;
    mAccessoryView->setObjectName(QStringLiteral("ExportUI"));
    auto *layout = new QVBoxLayout(mAccessoryView);
    auto *formatRow = new QHBoxLayout;
    auto *formatLabel = new QLabel(platform::localized(QStringLiteral("Format:")));
    formatRow->addWidget(formatLabel);
    // The list stays empty here. Its change handler needs the widgets made further down, and the
    // first entries come with loadAvailableFormats().
    mFormatsPopUp = new QComboBox;
    mFormatsPopUp->setObjectName(QStringLiteral("Formats"));
    formatLabel->setBuddy(mFormatsPopUp);
    formatRow->addWidget(mFormatsPopUp, 1);
    layout->addLayout(formatRow);
    // Chosen with the pointer or typed from the keyboard alike.
    connect(mFormatsPopUp, &QComboBox::currentIndexChanged, this, [this] { changeExportFormat(); });

    mWebFormatsView = new QWidget;
    auto *webLayout = new QHBoxLayout(mWebFormatsView);
    webLayout->setContentsMargins(0, 0, 0, 0);
    mCellularWebFormatCell = new QRadioButton(platform::localized(QStringLiteral("Cellular")));
    mWifiWebFormatCell = new QRadioButton(platform::localized(QStringLiteral("Wi-Fi")));
    mBroadbandWebFormatCell = new QRadioButton(platform::localized(QStringLiteral("Broadband")));
    // Hidden explicitly, so it stays out of sight when the view around it is shown.
    mBroadbandWebFormatCell->hide();
    mWebSubFormats = new QButtonGroup(mWebFormatsView);
    for (QRadioButton *cell : {mCellularWebFormatCell, mWifiWebFormatCell, mBroadbandWebFormatCell}) {
        mWebSubFormats->addButton(cell);
        webLayout->addWidget(cell);
    }
    // buttonClicked comes only from a click, not from setChecked(), so the code that sets these
    // buttons does not call changeExportFormat() again.
    connect(mWebSubFormats, &QButtonGroup::buttonClicked, this, [this] { changeExportFormat(); });
    layout->addWidget(mWebFormatsView);

    mDescriptionView = new QWidget;
    auto *descriptionLayout = new QHBoxLayout(mDescriptionView);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    mFormatDescription = new QLabel;
    mFormatDescription->setWordWrap(true);
    descriptionLayout->addWidget(mFormatDescription);
    layout->addWidget(mDescriptionView);

    mSavePanel = new QFileDialog;
    // Qt's own dialog is needed because exportVideoWithTrim() adds the format controls to its grid
    // layout, which a native panel would not show.
    mSavePanel->setOption(QFileDialog::DontUseNativeDialog);
    mSavePanel->setAcceptMode(QFileDialog::AcceptSave);
    mSavePanel->setFileMode(QFileDialog::AnyFile);
    mSavePanel->setWindowTitle(platform::localized(QStringLiteral("ExportVideoPanelTitle")));
    mSavePanel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));

    mProgressPanel = new QDialog;
    mProgressPanel->setObjectName(QStringLiteral("ExportProgress"));
    mProgressPanel->setWindowTitle(platform::localized(QStringLiteral("EXPORTING")).trimmed());
    auto *progressLayout = new QVBoxLayout(mProgressPanel);
    progressLayout->addWidget(new QLabel(platform::localized(QStringLiteral("EXPORTING"))));
    mProgressBar = new QProgressBar;
    mProgressBar->setRange(0, 100);
    progressLayout->addWidget(mProgressBar);
    mCancelButton = new QPushButton(platform::localized(QStringLiteral("CANCEL")));
    progressLayout->addWidget(mCancelButton, 0, Qt::AlignRight);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelExport(); });
    // Closing the sheet is its cancel button.
    connect(mProgressPanel, &QDialog::rejected, this, [this] {
        // The status values are ordered: up to kExporting the session is waiting or running, above
        // it has ended. An ended session is not cancelled.
        if (mExportSession && mExportSession->status() <= platform::MovieExport::kExporting)
            cancelExport();
    });
}

void RKVideoExportHandler::setVideoURL(const QString &path)
{
    // The same path again keeps the format the person has chosen.
    if (path == mVideoURL)
        return;
    mVideoURL = path;
    mAvailablePresets = platform::MovieExport::compatiblePresets(path);
    // The list is filled with its signals blocked, so the format it ends on has to be applied by
    // the explicit call that follows.
    loadAvailableFormats();
    changeExportFormat();
}

QStringList RKVideoExportHandler::availableFileTypes() const
{
    // The supported types depend on both the video and the preset, and the preset is read from the
    // session; without one the list is empty.
    return mExportSession ? platform::MovieExport::supportedFileTypes(mVideoURL, mExportSession->preset())
                          : QStringList();
}

void RKVideoExportHandler::setSelectedPreset(const QString &preset)
{
    if (preset == mSelectedPreset && mExportSession)
        return;
    mSelectedPreset = preset;
    mExportSession = std::make_unique<platform::MovieExport>(mVideoURL, preset);
    const QStringList types = availableFileTypes();
    // Cleared first, or setSelectedFileType() would return early when the new preset's first type
    // equals the old one, and the fresh session would never be given its type.
    mSelectedFileType.clear();
    if (!types.isEmpty())
        setSelectedFileType(types.first());
}

void RKVideoExportHandler::setSelectedFileType(const QString &type)
{
    if (type == mSelectedFileType)
        return;
    mSelectedFileType = type;
    if (mExportSession)
        mExportSession->setOutputFileType(type);
    // A type with a known extension, say "mov", sets the filter "*.mov" and the suffix "mov"; an
    // unknown type clears both, so the panel neither filters nor completes names.
    const QStringList extensions = extensionsForFileType(type);
    if (extensions.isEmpty()) {
        mSavePanel->setNameFilters({});
        mSavePanel->setDefaultSuffix({});
    } else {
        mSavePanel->setNameFilter(QStringLiteral("*.%1").arg(extensions.first()));
        mSavePanel->setDefaultSuffix(extensions.first());
    }
}

// The list holds localized titles, so the way back to a key is to translate each key and compare.
// Titles must differ within a language, as the first match wins. A text that matches nothing gives
// an empty key.
QString RKVideoExportHandler::formatKeyForFormat(const QString &shown)
{
    for (const Format &format : kFormats)
        if (title(format.key) == shown)
            return QString::fromUtf8(format.key);
    return platform::localized(kWebFormat) == shown ? kWebFormat : QString();
}

QString RKVideoExportHandler::presetForFormat(const QString &shown) const
{
    // "Web" is tested before the table because its preset depends on the checked button. With
    // neither button checked, and for a format not in the table, the answer is passthrough.
    if (shown == platform::localized(kWebFormat)) {
        if (mCellularWebFormatCell->isChecked())
            return platform::kExportPresetM4VCellular;
        if (mWifiWebFormatCell->isChecked())
            return platform::kExportPresetM4VWiFi;
        return platform::kExportPresetPassthrough;
    }
    const Format *format = formatWithKey(formatKeyForFormat(shown));
    return format ? *format->preset : platform::kExportPresetPassthrough;
}

QString RKVideoExportHandler::descriptionForFormat(const QString &shown)
{
    const Format *format = formatWithKey(formatKeyForFormat(shown));
    // "Web" ends here with a dash, which is not seen: showFormat() hides the description while the
    // web buttons are shown.
    return format ? title(format->descriptionKey) : QStringLiteral("-");
}

QStringList RKVideoExportHandler::extensionsForFileType(const QString &type)
{
    static const QHash<QString, QString> extensions = {
        {platform::kFileTypeQuickTimeMovie, QStringLiteral("mov")},
        {platform::kFileTypeMPEG4, QStringLiteral("mp4")},
        {platform::kFileTypeAppleM4V, QStringLiteral("m4v")},
        {QStringLiteral("com.apple.m4a-audio"), QStringLiteral("m4a")},
        {QStringLiteral("com.apple.coreaudio-format"), QStringLiteral("caf")},
        {QStringLiteral("com.microsoft.waveform-audio"), QStringLiteral("wav")},
        {QStringLiteral("public.aiff-audio"), QStringLiteral("aif")},
        {QStringLiteral("public.aifc-audio"), QStringLiteral("aifc")},
        {QStringLiteral("org.3gpp.adaptive-multi-rate-audio"), QStringLiteral("amr")},
        {QStringLiteral("public.mp3"), QStringLiteral("mp3")},
        {QStringLiteral("public.au-audio"), QStringLiteral("au")},
        {QStringLiteral("public.ac3-audio"), QStringLiteral("ac3")},
    };
    // At most one extension is answered. An empty list means the type is unknown, and callers then
    // leave the file name as it is.
    const auto found = extensions.find(type);
    return found == extensions.end() ? QStringList() : QStringList{*found};
}

void RKVideoExportHandler::loadAvailableFormats()
{
    // Clearing and filling the list would otherwise run changeExportFormat() on a half-built list.
    const QSignalBlocker blocker(mFormatsPopUp);
    mFormatsPopUp->clear();
    mFormatsPopUp->addItem(title("Movie"));
    // Whether the preceding group put anything in the list. A separator is inserted only together
    // with a group's first entry, so an empty group leaves no line of its own. With 480p and the
    // iPod format compatible the list reads Movie, line, 480p, line, iPod.
    bool addedBefore = true;
    const auto compatible = [this](const char *key) {
        return mAvailablePresets.contains(*formatWithKey(QString::fromUtf8(key))->preset);
    };
    for (const auto &group :
         {std::vector<const char *>(std::begin(kResolutionFormats), std::end(kResolutionFormats)),
          std::vector<const char *>(std::begin(kDeviceFormats), std::end(kDeviceFormats))}) {
        bool added = false;
        for (const char *key : group) {
            if (!compatible(key))
                continue;
            if (!added && addedBefore)
                mFormatsPopUp->insertSeparator(mFormatsPopUp->count());
            mFormatsPopUp->addItem(title(key));
            added = true;
        }
        addedBefore = added;
    }
    if (mAvailablePresets.contains(platform::kExportPreset1920x1080)) {
        mFormatsPopUp->addItem(title("Mac & PC"));
        addedBefore = true;
    }
    const bool cellular = mAvailablePresets.contains(platform::kExportPresetM4VCellular);
    const bool wifi = mAvailablePresets.contains(platform::kExportPresetM4VWiFi);
    if (cellular || wifi) {
        if (addedBefore)
            mFormatsPopUp->insertSeparator(mFormatsPopUp->count());
        mFormatsPopUp->addItem(platform::localized(kWebFormat));
        mCellularWebFormatCell->setEnabled(cellular);
        mWifiWebFormatCell->setEnabled(wifi);
        // An exclusive group does not let its checked button be unchecked. Exclusivity is lifted
        // while both are cleared and restored before one is checked: cellular when the video
        // allows it, otherwise Wi-Fi.
        mWebSubFormats->setExclusive(false);
        mCellularWebFormatCell->setChecked(false);
        mWifiWebFormatCell->setChecked(false);
        mWebSubFormats->setExclusive(true);
        (cellular ? mCellularWebFormatCell : mWifiWebFormatCell)->setChecked(true);
    }
    mWebFormatsView->hide();
    mFormatsPopUp->setCurrentIndex(0);
}

void RKVideoExportHandler::showFormat(const QString &shown)
{
    const bool web = shown == platform::localized(kWebFormat);
    if (web) {
        // Anything but a checked Wi-Fi button counts as cellular, so exactly one of the two is
        // checked whenever the web buttons are shown.
        const bool wifi = mWebSubFormats->checkedButton() == mWifiWebFormatCell;
        mWifiWebFormatCell->setChecked(wifi);
        mCellularWebFormatCell->setChecked(!wifi);
    }
    mWebFormatsView->setVisible(web);
    mDescriptionView->setVisible(!web);
    mFormatDescription->setText(descriptionForFormat(shown));
}

void RKVideoExportHandler::changeExportFormat()
{
    const QString shown = mFormatsPopUp->currentText();
    // Must come before presetForFormat(), which reads the web button that showFormat() settles.
    showFormat(shown);
    setSelectedPreset(presetForFormat(shown));
}

void RKVideoExportHandler::exportVideo()
{
    exportVideoWithTrim(false, {});
}

void RKVideoExportHandler::exportVideoWithTrim(bool trim, platform::MovieTimeRange range,
                                               Completion completion)
{
    // The panel is kept between exports, so its parent is set anew each time. Adding to its
    // existing flags keeps it a window; setParent() without flags would embed it in the base
    // window. With no base window it blocks the whole application.
    mSavePanel->setParent(mBaseWindow, mSavePanel->windowFlags() | Qt::Sheet);
    mSavePanel->setWindowModality(mBaseWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // Only the last extension is dropped from the suggested name: "clip.v2.mov" gives "clip.v2".
    mSavePanel->selectFile(QFileInfo(mVideoURL).completeBaseName());
    if (auto *grid = qobject_cast<QGridLayout *>(mSavePanel->layout()); grid && mShowFormats) {
        // The format controls go into a new bottom row across all columns, once; later openings
        // find them in the grid and just show them.
        if (grid->indexOf(mAccessoryView) < 0)
            grid->addWidget(mAccessoryView, grid->rowCount(), 0, 1, grid->columnCount());
        mAccessoryView->show();
    } else if (mAccessoryView->parentWidget() == mSavePanel) {
        mAccessoryView->hide();
    }
    // The tags the document carries have no place in this desktop's files.
    showFormat(mFormatsPopUp->currentText());
    // Drops the connection of the previous opening. Otherwise its handler would run too, with the
    // earlier trim, range and completion.
    mSavePanel->disconnect(this);
    // The handler holds copies of its arguments, because open() returns at once and the answer
    // comes after this method has ended.
    connect(mSavePanel, &QFileDialog::finished, this, [this, trim, range, completion](int result) {
        const QString path = mSavePanel->selectedFiles().value(0);
        if (result != QDialog::Accepted || path.isEmpty()) {
            if (completion)
                completion(kSavePanelCancelled);
            return;
        }
        QString target = path;
        // The file type is read now, not when the panel opened, as the person may have changed the
        // format meanwhile. For "mov", "clip.MOV" stays as it is while "clip.mp4" becomes
        // "clip.mp4.mov".
        const QStringList extensions = extensionsForFileType(mSelectedFileType);
        if (!extensions.isEmpty() &&
            QFileInfo(target).suffix().compare(extensions.first(), Qt::CaseInsensitive))
            target += u'.' + extensions.first();
        exportVideoToURL(target, trim, range, completion);
    });
    mSavePanel->open();
}

void RKVideoExportHandler::exportVideoToURL(const QString &path, bool trim, platform::MovieTimeRange range,
                                            Completion completion)
{
    // The file at the path is replaced only when the new one is whole (the session writes beside it).
    mExportSession = std::make_unique<platform::MovieExport>(mVideoURL, mSelectedPreset);
    mExportSession->setOutputPath(path);
    mExportSession->setOutputFileType(mSelectedFileType);
    if (trim)
        mExportSession->setTimeRange(range);
    // Kept as a mark of this run. The callbacks compare it with mExportSession before anything
    // else, and do not follow it when another session has taken its place.
    platform::MovieExport *session = mExportSession.get();
    QPointer<RKVideoExportHandler> self(this);
    session->exportAsynchronously([self, session, path, trim, range, completion] {
        // The session reports from its own thread, while sheets and completion belong to this
        // object's thread, so the rest is queued there. If the handler is destroyed before the
        // queued call runs, Qt drops it.
        QMetaObject::invokeMethod(
            self,
            [self, session, path, trim, range, completion] {
                if (self && self->mExportSession.get() == session)
                    self->exportEnded(path, trim, range, completion);
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(kProgressDelayMs, this, [this, session] {
        if (mExportSession.get() == session && session->status() <= platform::MovieExport::kExporting)
            showProgress();
    });
}

void RKVideoExportHandler::showProgress()
{
    mProgressPanel->setParent(mBaseWindow, mProgressPanel->windowFlags() | Qt::Sheet);
    mProgressPanel->setWindowModality(mBaseWindow ? Qt::WindowModal : Qt::ApplicationModal);
    mProgressPanel->open();
    // Done before the first tick, so the sheet does not open with the value left by the last
    // export.
    updateProgress();
    mProgressTimer.start();
}

void RKVideoExportHandler::updateProgress()
{
    if (!mExportSession)
        return;
    // The session's progress is a fraction and the bar counts to 100, with the rest cut off: 0.437
    // shows as 43.
    mProgressBar->setValue(int(mExportSession->progress() * 100.0));
    mProgressBar->repaint();
    // Only the refreshing ends here; the sheet itself is closed by endProgressSheet().
    if (mExportSession->status() > platform::MovieExport::kExporting)
        mProgressTimer.stop();
}

void RKVideoExportHandler::endProgressSheet()
{
    // Both a cancel and the end of the session come through here, so the timer may already be
    // stopped and the sheet hidden or never shown; then nothing more happens.
    mProgressTimer.stop();
    if (mProgressPanel->isVisible()) {
        // Closed by the end of the export, not by the person: no second cancel.
        const QSignalBlocker blocker(mProgressPanel);
        mProgressPanel->hide();
    }
}

void RKVideoExportHandler::exportEnded(const QString &path, bool trim, platform::MovieTimeRange range,
                                       Completion completion)
{
    // Closed first, so that the error message does not appear beneath or beside a progress sheet.
    endProgressSheet();
    const qint64 status = mExportSession ? mExportSession->status() : platform::MovieExport::kFailed;
    // A cancelled export is no error: it skips the message and goes to the completion with its own
    // status.
    if (status != platform::MovieExport::kCompleted && status != platform::MovieExport::kCancelled) {
        qCWarning(lcVideoExport) << "the export to" << path << "failed";
        const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("ExportVideoErrorTitle")),
            platform::localized(QStringLiteral("ExportVideoErrorMessage")),
            platform::localized(QStringLiteral("TryAgain")), platform::localized(QStringLiteral("OK")), {},
            mBaseWindow);
        if (answer == RKErrorHandler::kDefaultReturn) {
            // Another try starts a new session with the same path, trim and range. Returning here
            // keeps the completion for the end of that run, so it hears of the final outcome only
            // and not of each failed attempt.
            exportVideoToURL(path, trim, range, completion);
            return;
        }
    }
    // exportVideo() passes no completion, so it may be empty.
    if (completion)
        completion(status);
}

void RKVideoExportHandler::cancelExport()
{
    // The session is cancelled but kept as the current one, so the end it reports still passes the
    // comparison and reaches exportEnded(). The sheet closes at once, without waiting for that.
    if (mExportSession)
        mExportSession->cancelExport();
    endProgressSheet();
}
