#include "Application Controller/RKExportCommands.h"

#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKWindowState.h"
#include "Document/RKCopyToClipBoardAction.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceUtility.h"
#include "UI/RKErrorHandler.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QStandardPaths>

namespace {

const QString kFileFormat = QStringLiteral("FileFormat");
constexpr int kImageFormats = 6;

const char *const kFormatNames[kImageFormats] = {"PNG image",    "JPEG image", "TIFF image",
                                                 "PDF document", "GIF image",  "BMP image"};

QString filterFor(int format)
{
    return QStringLiteral("%1 (*.%2)")
        .arg(QString::fromLatin1(kFormatNames[format]), RKPreferenceUtility::getFileExtensionForType(format));
}

// The standard question: a save dialog on the window, the format chosen by its filter.
void askWithFileDialog(QWidget *window, const QString &suggestedName, int format,
                       std::function<void(const QString &, int)> answer)
{
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    QStringList filters;
    for (int index = 0; index < kImageFormats; ++index)
        filters.append(filterFor(index));
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.value(format));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->selectFile(RKExportCommands::pathWithExtension(suggestedName, format));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters](const QString &filter) {
        const QString name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        if (!name.isEmpty())
            dialog->selectFile(RKExportCommands::pathWithExtension(name, int(filters.indexOf(filter))));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, filters, answer](int result) {
        const int chosen = int(filters.indexOf(dialog->selectedNameFilter()));
        answer(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString(),
               std::max(0, chosen));
    });
    dialog->open();
}

} // namespace

RKExportCommands::RKExportCommands(QWidget *window) : mWindow(window), mSaveQuestion(askWithFileDialog)
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (notification.userInfo.value(KProgressType).toInt() != 1)
                return;
            const QString path = notification.userInfo.value(kExportURL).toString();
            if (mPendingExports.removeOne(path))
                exportFinished(path, notification.userInfo.value(kStatus).toBool());
        },
        this);
}

RKExportCommands::~RKExportCommands()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void RKExportCommands::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    const auto allowed = [this](const QAction *) {
        const auto document = exportedDocument();
        return document && document->documentMediaType() == 0 &&
               RKWindowState::isKeyWindowWithoutSheet(mWindow);
    };
    menu.addItem(
        M::File, QStringLiteral("exportDocument:"), QStringLiteral("Export…"),
        [this](QAction *) { exportDocument(); }, allowed, 0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
}

std::shared_ptr<RKDocument> RKExportCommands::exportedDocument() const
{
    return RKEngine::sharedEngine()->getActiveDocument();
}

QString RKExportCommands::pathWithExtension(const QString &path, int format)
{
    const QFileInfo info(path);
    QString base = info.fileName();
    const QString suffix = info.suffix().toLower();
    for (int index = 0; index < kImageFormats; ++index)
        if (suffix == RKPreferenceUtility::getFileExtensionForType(index) ||
            (index == 1 && suffix == QLatin1String("jpeg"))) {
            base.chop(info.suffix().size() + 1);
            break;
        }
    const QString name = base + u'.' + RKPreferenceUtility::getFileExtensionForType(format);
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./"))
               ? name
               : info.dir().filePath(name);
}

void RKExportCommands::exportDocument()
{
    const auto document = exportedDocument();
    if (!document)
        return;
    const int format = int(std::clamp<qint64>(
        platform::UserDefaults::standardUserDefaults().integerForKey(kFileFormat), 0, kImageFormats - 1));
    std::weak_ptr<RKDocument> weak = document;
    mSaveQuestion(mWindow, document->documentName(), format, [this, weak](const QString &path, int chosen) {
        const auto document = weak.lock();
        if (path.isEmpty() || !document)
            return;
        platform::UserDefaults::standardUserDefaults().setObject(chosen, kFileFormat);
        exportDocumentToPath(document, pathWithExtension(path, chosen), chosen);
    });
}

void RKExportCommands::exportDocumentToPath(const std::shared_ptr<RKDocument> &document, const QString &path,
                                            int format)
{
    mPendingExports.append(path);
    RKOrganizerHandler::sharedOrganizerHandler()->exportDocument(
        document, path, RKPreferenceUtility::getFileFormatForType(format));
}

void RKExportCommands::exportFinished(const QString &path, bool succeeded)
{
    if (succeeded)
        return;
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("EXPORT_FAILED_TITLE")),
        platform::localized(QStringLiteral("EXPORT_FAILED_MSG")).arg(QFileInfo(path).fileName()),
        platform::localized(QStringLiteral("OK")), {}, {}, mWindow);
}

void RKExportCommands::copyDocumentsToClipboard()
{
    const auto document = exportedDocument();
    if (!document)
        return;
    auto copy = std::make_shared<RKCopyToClipBoardAction>(QList<std::shared_ptr<RKDocument>>{document});
    QPointer<QWidget> window = mWindow;
    copy->setCompletionHandler([window](bool copied) {
        if (copied)
            return;
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("COPY_FAILED_TITLE")),
            platform::localized(QStringLiteral("COPY_FAILED_MSG")), platform::localized(QStringLiteral("OK")),
            {}, {}, window);
    });
    copy->executeAction();
}
