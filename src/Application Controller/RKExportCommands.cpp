/*
 * Runs Save As, Export and the copy to the clipboard for the engine's active document. Save As and
 * Export put their question through mSaveQuestion and go on in its callback, which holds the
 * document weakly. exportDocumentToPath notes the target in mPendingExports and hands the work to
 * the organizer handler; a progress notification with the same path later ends the export and
 * brings up an error if it failed. A resized Save As exports a temporary duplicate, kept in
 * mSaveAsCopies under its target path until that notification or the destructor discards it.
 */
#include "Application Controller/RKExportCommands.h"

#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKWindowState.h"
#include "Document/RKCopyToClipBoardAction.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceUtility.h"
#include "UI/Editor/RKResizeDocumentController.h"
#include "UI/RKErrorHandler.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeySequence>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kFileFormat = QStringLiteral("FileFormat");
constexpr int kImageFormats = 6;
// Save As also offers the document itself, as a package.
constexpr int kPackageFormatIndex = 6;

// The position is the format number. The same number picks the dialog's filter, is stored under
// FileFormat and goes to RKPreferenceUtility for the extension and file format, so the order here
// must agree with the numbering there.
const char *const kFormatNames[kImageFormats + 1] = {
    "PNG image", "JPEG image", "TIFF image", "PDF document", "GIF image", "BMP image", "Ravik document"};

QString filterFor(int format)
{
    return QStringLiteral("%1 (*.%2)")
        .arg(QString::fromLatin1(kFormatNames[format]), RKPreferenceUtility::getFileExtensionForType(format));
}

const QString kSaveAsPanelDirectory = QStringLiteral("SaveAsPanelDirectory");

// The standard question: a save dialog on the window, the format chosen by its filter.
void askWithFileDialog(QWidget *window, const RKExportCommands::SaveRequest &request,
                       RKExportCommands::SaveAnswer answer)
{
    const int format = request.format;
    // A question goes when the next one comes, not as it closes: deleted as soon as a key had closed it,
    // the program crashed on that key's remaining events.
    static QPointer<QFileDialog> previous;
    // The QPointer is null if the window has already destroyed the earlier dialog, and deleting
    // null does nothing.
    delete previous;
    auto *dialog = new QFileDialog(window);
    previous = dialog;
    // Qt's own dialog is needed for the accessory: the grid layout it is added to below belongs to
    // that dialog, not to a native one.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    QStringList filters;
    // The package comes last, so leaving it out does not shift the others: a filter's index is its
    // format number in both cases.
    for (int index = 0; index < (request.offersPackage ? kImageFormats + 1 : kImageFormats); ++index)
        filters.append(filterFor(index));
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.value(format));
    if (!request.title.isEmpty())
        dialog->setWindowTitle(request.title);
    dialog->setDirectory(request.folder);
    dialog->selectFile(RKExportCommands::pathWithExtension(request.name, format));
    // The accessory gets a new row below the existing ones, across all columns. The dialog becomes
    // its parent and would destroy it along with itself.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout()); grid && request.accessory)
        grid->addWidget(request.accessory, grid->rowCount(), 0, 1, grid->columnCount());
    const auto formatChanged = request.formatChanged;
    // Choosing another filter rewrites the typed name at once, so trip.png takes the new format's
    // extension, and then tells the caller, which may show or hide its size options.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, filters, formatChanged](const QString &filter) {
                         const int chosen = int(filters.indexOf(filter));
                         const QString name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                         if (!name.isEmpty())
                             dialog->selectFile(RKExportCommands::pathWithExtension(name, chosen));
                         if (formatChanged)
                             formatChanged(chosen);
                     });
    // Runs on cancel as well as on accept, so the caller can always clean up. An empty path means
    // cancelled; a filter that is not found gives -1, which becomes format 0.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, filters, answer](int result) {
        const int chosen = int(filters.indexOf(dialog->selectedNameFilter()));
        answer(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString(),
               std::max(0, chosen), dialog->directory().absolutePath());
    });
    dialog->open();
}

} // namespace

RKExportCommands::RKExportCommands(QWidget *window) : mWindow(window), mSaveQuestion(askWithFileDialog)
{
    // Exports started elsewhere can arrive here too. removeOne() answers false for a path this
    // object did not note, and those are left alone.
    platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (notification.userInfo.value(KProgressType).toInt() != 1)
                return;
            const QString path = notification.userInfo.value(kExportURL).toString();
            if (!mPendingExports.removeOne(path))
                return;
            // A resized copy has served its export, whether it succeeded or not.
            if (const auto copy = mSaveAsCopies.find(path); copy != mSaveAsCopies.end()) {
                // Held in a local variable because erasing the entry drops the map's reference
                // while discardCopy() still needs the document.
                const auto document = copy->second;
                mSaveAsCopies.erase(copy);
                discardCopy(document);
            }
            exportFinished(path, notification.userInfo.value(kStatus).toBool());
        },
        this);
}

RKExportCommands::~RKExportCommands()
{
    // The observer's lambda uses this object, so it must go first. Duplicates whose export has not
    // yet reported back are then discarded, or their packages would stay on disk.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    for (const auto &[path, copy] : mSaveAsCopies)
        discardCopy(copy);
}

void RKExportCommands::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    const auto allowed = [this](const QAction *) {
        const auto document = exportedDocument();
        return document && document->documentMediaType() == kDocumentMediaTypeImage &&
               RKWindowState::isKeyWindowWithoutSheet(mWindow);
    };
    // Save As takes a movie too: it is exported unchanged.
    const auto savable = [this](const QAction *) {
        // Without an mMovieSaveAs handler this item is for images only; saveAs() draws the same
        // line.
        const auto document = exportedDocument();
        return document && (document->documentMediaType() == kDocumentMediaTypeImage || mMovieSaveAs) &&
               RKWindowState::isKeyWindowWithoutSheet(mWindow);
    };
    menu.addItem(
        M::File, QStringLiteral("saveAs:"), QStringLiteral("Save As…"), [this](QAction *) { saveAs(); },
        savable, 0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    menu.addItem(
        M::File, QStringLiteral("exportDocument:"), QStringLiteral("Export…"),
        [this](QAction *) { exportDocument(); }, allowed, 0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
}

std::shared_ptr<RKDocument> RKExportCommands::exportedDocument() const
{
    return RKEngine::sharedEngine()->getActiveDocument();
}

// Replaces a known format's extension and leaves other endings alone: photo.JPEG loses its five
// last characters before the new extension is added, while "v1.2" keeps its ".2" and gets the
// extension after it.
QString RKExportCommands::pathWithExtension(const QString &path, int format)
{
    const QFileInfo info(path);
    QString base = info.fileName();
    const QString suffix = info.suffix().toLower();
    for (int index = 0; index <= kPackageFormatIndex; ++index)
        if (suffix == RKPreferenceUtility::getFileExtensionForType(index) ||
            (index == 1 && suffix == QLatin1String("jpeg"))) {
            base.chop(info.suffix().size() + 1);
            break;
        }
    // A bare name stays bare, as the save dialog's name field needs it; a path with a folder keeps
    // its folder.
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
    // Save As stores its choice under the same key and may leave 6, the package, which Export does
    // not offer; the clamp turns that into 5, BMP.
    const int format = int(std::clamp<qint64>(
        platform::UserDefaults::standardUserDefaults().integerForKey(kFileFormat), 0, kImageFormats - 1));
    // The question can outlast this call, and the document may be closed meanwhile. The weak
    // pointer does not keep it alive, and the answer is then dropped.
    std::weak_ptr<RKDocument> weak = document;
    SaveRequest request;
    request.folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    request.name = document->documentName();
    request.format = format;
    mSaveQuestion(mWindow, request, [this, weak](const QString &path, int chosen, const QString &) {
        const auto document = weak.lock();
        if (path.isEmpty() || !document)
            return;
        // Stored only after an accepted question, so cancelling keeps the earlier format.
        platform::UserDefaults::standardUserDefaults().setObject(chosen, kFileFormat);
        exportDocumentToPath(document, pathWithExtension(path, chosen), chosen);
    });
}

// Falls back from the remembered folder to Documents in the home folder, then to the home folder
// itself. The remembered one is returned without checking that it still exists.
QString RKExportCommands::saveAsFolder()
{
    const QString stored = platform::UserDefaults::standardUserDefaults().stringForKey(kSaveAsPanelDirectory);
    if (!stored.isEmpty())
        return stored;
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RKExportCommands::saveAs()
{
    const auto document = exportedDocument();
    // A document that is not an image goes wholly to the movie handler if one is set; without a
    // handler the next check ends the command.
    if (document && document->documentMediaType() != kDocumentMediaTypeImage && mMovieSaveAs) {
        mMovieSaveAs();
        return;
    }
    if (!document || document->documentMediaType() != kDocumentMediaTypeImage)
        return;
    // Here the upper limit includes the package, so a remembered 6 stays 6, unlike in Export.
    const int format = int(std::clamp<qint64>(
        platform::UserDefaults::standardUserDefaults().integerForKey(kFileFormat), 0, kPackageFormatIndex));
    std::weak_ptr<RKDocument> weak = document;
    SaveRequest request;
    request.title = QStringLiteral("Save As");
    request.folder = saveAsFolder();
    request.name = document->documentName();
    request.format = format;
    request.offersPackage = true;
    // The size options, for the image formats only: a package keeps the document as it is.
    RKResizeDocumentController *resize = mResizeController ? mResizeController() : nullptr;
    // The question may destroy this widget before the callbacks use it; the QPointer then turns
    // null, and they test for that.
    QPointer<QWidget> accessory;
    if (resize) {
        accessory = new QWidget;
        accessory->setObjectName(QStringLiteral("saveAsSizeOptions"));
        auto *column = new QVBoxLayout(accessory);
        column->setContentsMargins(0, 0, 0, 0);
        // When the question starts on the package format the size options are not put in yet;
        // formatChanged adds them once an image format is chosen.
        if (format != kPackageFormatIndex)
            resize->displayResizeOptionsForView(accessory);
        request.accessory = accessory;
        request.formatChanged = [resize, accessory](int chosen) {
            resize->hideDimensionsView(chosen == kPackageFormatIndex);
            if (chosen != kPackageFormatIndex && !resize->isDimensionViewDisplayed() && accessory)
                resize->displayResizeOptionsForView(accessory);
        };
    }
    mSaveQuestion(mWindow, request,
                  [this, weak, resize, accessory](const QString &path, int chosen, const QString &folder) {
                      auto &defaults = platform::UserDefaults::standardUserDefaults();
                      // The folder is remembered however the question ended.
                      if (!folder.isEmpty())
                          defaults.setObject(folder, kSaveAsPanelDirectory);
                      // The size box goes back to its sheet before its holder goes with the question.
                      const bool resized = resize && resize->isDimensionViewDisplayed() &&
                                           chosen != kPackageFormatIndex && resize->didUserUpdateSize();
                      if (resize)
                          resize->setDimensionViewIsDisplayed(false);
                      if (accessory)
                          accessory->deleteLater();
                      // The checks for cancelling and for a closed document come after the
                      // clean-up above, so the size view is released in those cases too.
                      const auto document = weak.lock();
                      if (path.isEmpty() || !document)
                          return;
                      defaults.setObject(chosen, kFileFormat);
                      const QString target = pathWithExtension(path, chosen);
                      // Tested before any duplicate is made or export noted, so a folder that is
                      // missing or write-protected leaves nothing to undo. The format has been
                      // remembered by then.
                      if (const QFileInfo holder(QFileInfo(target).path());
                          !holder.isDir() || !holder.isWritable()) {
                          // Once the save question has gone from the window.
                          QTimer::singleShot(200, this, [this] { putupWriteErrorMsg(); });
                          return;
                      }
                      // A null copy means no new size was asked for or the resizing failed; the
                      // document itself is then exported. The copy is entered before the export
                      // starts, so that even an early notification finds it.
                      const auto copy = resized ? resizedCopy(document, resize) : nullptr;
                      if (copy)
                          mSaveAsCopies.emplace(target, copy);
                      exportDocumentToPath(copy ? copy : document, target, chosen);
                  });
}

// Resizes a temporary duplicate, so the open document keeps its size. Returns null when the
// duplicate is not an image document or the resizing fails; otherwise the caller must see that
// discardCopy() is called in the end.
std::shared_ptr<RKImageDocument> RKExportCommands::resizedCopy(const std::shared_ptr<RKDocument> &document,
                                                               RKResizeDocumentController *resize)
{
    auto copy = std::dynamic_pointer_cast<RKImageDocument>(
        RKOrganizerHandler::sharedOrganizerHandler()->createTemporaryDuplicateDocumentFromDocument(document));
    if (!copy)
        return nullptr;
    copy->setIsDocLoaded(true);
    if (resize->resizeDocumentWithoutUIUpdation(copy))
        return copy;
    // The document goes out at its own size.
    discardCopy(copy);
    return nullptr;
}

// Deletes the document's package from disk, so it may only be given temporary duplicates, never a
// document of the user's.
void RKExportCommands::discardCopy(const std::shared_ptr<RKDocument> &copy)
{
    // The path is read before unloading. The test for an empty one matters because QDir takes an
    // empty path as the current folder, and the removal is recursive.
    const QString package = copy->documentPath();
    copy->unloadDocument();
    if (!package.isEmpty() && QFileInfo(package).isDir())
        QDir(package).removeRecursively();
}

void RKExportCommands::putupWriteErrorMsg()
{
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("FOLDER_IS_WRITE_PROTECTED_ERROR_STRING_WHILE_RENAME")),
        platform::localized(QStringLiteral("FOLDER_IS_WRITE_PROTECTED_ERROR_STRING_WHILE_RENAME_MSG")),
        platform::localized(QStringLiteral("OK")), {}, {}, mWindow);
}

void RKExportCommands::exportDocumentToPath(const std::shared_ptr<RKDocument> &document, const QString &path,
                                            int format)
{
    // Noted before the call, so a notification sent while exportDocument() is still running is
    // recognised. The path in the notification must equal this string exactly.
    mPendingExports.append(path);
    RKOrganizerHandler::sharedOrganizerHandler()->exportDocument(
        document, path, RKPreferenceUtility::getFileFormatForType(format));
}

// Success is silent; only a failure shows a message, with the file name without its folder.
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
    // The handler captures the guarded window pointer and not this object, so it does not depend
    // on this object still existing when the copy ends.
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
