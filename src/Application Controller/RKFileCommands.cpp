/*
 * Puts Open, Save, Revert to Original and Import from Clipboard into the File menu and carries
 * them out. Each item comes with a test that looks at the application window and its current
 * layout, some also at the document or the engine's handler. Open asks in a dialog that returns at
 * once; the chosen files reach openFiles later, which splits them into those to import and those
 * to report. Save goes straight to the active document, while revert and clipboard import run as
 * engine actions. The dialogs are held in QPointers, which also tell whether a question is already
 * up.
 */
#include "Application Controller/RKFileCommands.h"

#include "Application Controller/RKAppController.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKWindowState.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/Actions/RKClipboardImportHandler.h"
#include "Engine/Actions/RKRevertToOriginalActionHanlder.h"
#include "Engine/RKEngine.h"
#include "Engine/RKToolListKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKErrorPresenter.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeySequence>
#include <QStandardPaths>

namespace {

// When true under this key, revertToOriginal acts without asking. It is written only when the user
// confirms the question.
const QString kRevertToOriginalStatus = QStringLiteral("RevertToOriginalStatus");
// What Open offers: pictures, the library's own documents and movies.
const char *const kOpenedPictureTypes[] = {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp"};
// Movies are accepted by these extensions alone; their content is not looked at here.
const char *const kOpenedMovieTypes[] = {"mov", "mp4", "m4v", "avi", "3gp"};
const QString kPackageExtension = QStringLiteral("ravik");

// Picture and movie types go in twice, so "png" gives "*.png *.PNG"; the package extension goes in
// once, in lower case.
QString openFilter()
{
    QStringList patterns;
    for (const char *type : kOpenedPictureTypes)
        patterns << QStringLiteral("*.%1").arg(QLatin1String(type))
                 << QStringLiteral("*.%1").arg(QLatin1String(type).toString().toUpper());
    patterns << QStringLiteral("*.") + kPackageExtension;
    for (const char *type : kOpenedMovieTypes)
        patterns << QStringLiteral("*.%1").arg(QLatin1String(type))
                 << QStringLiteral("*.%1").arg(QLatin1String(type).toString().toUpper());
    return QStringLiteral("Pictures, movies and Ravik documents (%1)").arg(patterns.join(u' '));
}

// A file the library can take: a picture its reader reads, a document package, a movie.
bool canBeOpened(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    // A package is a folder, so it has to be settled before the isFile test below, which would
    // turn it away.
    if (suffix == kPackageExtension)
        return info.isDir();
    if (!info.isFile() || !info.isReadable())
        return false;
    for (const char *type : kOpenedMovieTypes)
        if (suffix == QLatin1String(type))
            return true;
    // Qt decides whether the picture looks readable without decoding it whole, so a damaged file
    // can still pass. Formats the dialog's filter does not list pass too when Qt can read them.
    return QImageReader(path).canRead();
}

RKEngine *engine()
{
    return RKEngine::sharedEngine();
}

} // namespace

RKFileCommands::RKFileCommands(RKMainUIController &controller) : mController(controller)
{
}

RKFileCommands::~RKFileCommands()
{
    // The dialogs are children of the application window. If that went first, the QPointers are
    // null and deleting them does nothing.
    delete mOpenQuestion;
    delete mClosedOpenQuestion;
    if (mRevertQuestion) {
        // The answer callback captures this object, so the question is cut off from its listeners
        // before it is deleted.
        mRevertQuestion->disconnect();
        delete mRevertQuestion;
    }
}

// Every action and test captures this object, so the menu must not call them once it is gone.
void RKFileCommands::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    menu.addItem(
        M::File, QStringLiteral("open:"), QStringLiteral("Open…"), [this](QAction *) { open(); },
        [this](const QAction *) { return openAllowed(); }, 0, QKeySequence(Qt::CTRL | Qt::Key_O));
    menu.addItem(
        M::File, QStringLiteral("save:"), QStringLiteral("Save"), [this](QAction *) { save(); },
        [this](const QAction *) { return saveAllowed(); }, 0, QKeySequence(Qt::CTRL | Qt::Key_S));
    menu.addItem(
        M::File, QStringLiteral("revertToOriginal:"), QStringLiteral("Revert to Original…"),
        [this](QAction *) { revertToOriginal(); },
        [this](const QAction *) {
            // Revert is also off in the library-only layout, where Open and Import from Clipboard
            // stay available.
            const int layout = mController.currentWindowLayout();
            if (!windowAllowsCommands() || layout == kLibraryOnlyLayout || layout == kCameraLayout ||
                layout == kBrowserLayout)
                return false;
            // With no handler under this id, or one of another type, the cast gives null and the
            // item stays disabled.
            const auto *handler = dynamic_cast<RKRevertToOriginalActionHanlder *>(
                engine()->getActionHandlerWithId(kRevertOriginalActionId).get());
            return handler && handler->shouldRevertToOriginalEnabled();
        });
    menu.addItem(
        M::File, QStringLiteral("importFromClipboard:"), QStringLiteral("Import from Clipboard"),
        [this](QAction *) { importFromClipboard(); },
        [this](const QAction *) {
            const int layout = mController.currentWindowLayout();
            return windowAllowsCommands() && layout != kCameraLayout && layout != kBrowserLayout &&
                   RKClipboardImportHandler::shouldImportFromClipboardEnabled();
        });
}

// All four menu tests pass through here, so a sheet on the application window turns every one of
// these items off.
bool RKFileCommands::windowAllowsCommands() const
{
    return RKWindowState::isKeyWindowWithoutSheet(mController.applicationWindow());
}

bool RKFileCommands::openAllowed() const
{
    const int layout = mController.currentWindowLayout();
    return windowAllowsCommands() && layout != kCameraLayout && layout != kBrowserLayout;
}

void RKFileCommands::open()
{
    // Checked again because open can be called without the menu, and a second call while the
    // question is up must not replace it.
    if (!openAllowed() || mOpenQuestion)
        return;
    // The last question goes when the next one comes, not as it closes (see the save question).
    delete mClosedOpenQuestion;
    auto *dialog = new QFileDialog(mController.applicationWindow());
    dialog->setObjectName(QStringLiteral("openQuestion"));
    // Set before the other properties, as Qt asks for this option, because it decides which kind
    // of dialog they apply to.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(openFilter());
    dialog->setWindowTitle(QStringLiteral("Open"));
    // Where pictures usually are, rather than wherever the program was started from.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures location may be empty or name a folder that does not exist; the home folder is
    // used then.
    dialog->setDirectory(QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    // The dialog is still emitting its signal here, so it is parked in mClosedOpenQuestion instead
    // of being deleted. Clearing mOpenQuestion first lets open work again even while the files are
    // being handled.
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        mOpenQuestion = nullptr;
        mClosedOpenQuestion = dialog;
        if (result == QDialog::Accepted)
            openFiles(dialog->selectedFiles());
    });
    mOpenQuestion = dialog;
    dialog->open();
}

void RKFileCommands::openFiles(const QStringList &files)
{
    // Only what importableFiles returns goes further: a file it leaves out is neither imported nor
    // named in the error.
    const QStringList wanted = RKAppController::importableFiles(
        files, platform::UserDefaults::standardUserDefaults().stringForKey(kPackageLocationKey));
    QStringList opened;
    QStringList refused;
    for (const QString &file : wanted) {
        if (canBeOpened(file))
            opened.append(file);
        else
            refused.append(file);
    }
    // An importer set from outside replaces the library's import completely, and it is never
    // called with an empty list.
    if (!opened.isEmpty() && mImporter) {
        mImporter(opened);
    } else if (!opened.isEmpty()) {
        // As a drop on the browser would: on the library's worker, each file a new document.
        QVariantList entries;
        for (const QString &file : opened)
            entries.append(file);
        RKOrganizerHandler::sharedOrganizerHandler()->importDocumentsAtPath(entries,
                                                                            RKOrganizerHandler::kImportBatch);
    }
    if (refused.isEmpty())
        return;
    // Good files are already on their way by now, so one bad file does not hold up the rest. Of
    // three files with one unreadable, two are imported and one is named, without its folder.
    QStringList names;
    for (const QString &file : std::as_const(refused))
        names.append(QFileInfo(file).fileName());
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Import error title")),
        platform::localized(QStringLiteral("Import error message")) + QStringLiteral("\n\n") +
            platform::localized(QStringLiteral("Import error files")).arg(names.join(QStringLiteral(", "))),
        platform::localized(QStringLiteral("OK")), {}, {}, mController.applicationWindow());
}

// The document is tested for null before its media type is read, so the order of the conditions
// matters. Movies cannot be saved.
bool RKFileCommands::saveAllowed() const
{
    const int layout = mController.currentWindowLayout();
    const auto document = engine()->getActiveDocument();
    // Save works on the document shown: without one there is nothing to save, whatever the library
    // has selected.
    return windowAllowsCommands() && layout != kCameraLayout && layout != kBrowserLayout && document &&
           document->documentMediaType() != kDocumentMediaTypeMovie;
}

void RKFileCommands::save()
{
    if (!saveAllowed())
        return;
    // The active document is not null here, because saveAllowed has just required one.
    engine()->getActiveDocument()->saveDocument();
}

// Does not repeat the menu item's test, so another caller has to make sure that reverting is
// allowed.
void RKFileCommands::revertToOriginal()
{
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kRevertToOriginalStatus)) {
        handleAcceptAction();
        return;
    }
    if (mRevertQuestion)
        return;
    RKQuestion question;
    question.objectName = QStringLiteral("revertQuestion");
    question.icon = RKQuestion::Icon::Question;
    question.title = platform::localized(QStringLiteral("RevertToOriginalTitle"));
    question.message = platform::localized(QStringLiteral("RevertToOriginalMsg"));
    // Revert has to stay first: the answer below carries the button's index and only 0 reverts.
    question.buttons = {{platform::localized(QStringLiteral("RevertButton")), RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("CancelButton")), RKQuestion::Role::Reject}};
    question.suppression = platform::localized(QStringLiteral("DONT_SHOW_AGAIN"));
    question.window = mController.applicationWindow();
    mRevertQuestion = RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        mRevertQuestion = nullptr;
        // Only the revert button acts; cancelling stores nothing.
        if (answer.button != 0)
            return;
        // Stored as ticked or not, so an unticked box keeps the question coming next time.
        platform::UserDefaults::standardUserDefaults().setObject(answer.suppressed, kRevertToOriginalStatus);
        handleAcceptAction();
    });
}

void RKFileCommands::handleAcceptAction()
{
    engine()->executeAction(kRevertOriginalActionId);
}

void RKFileCommands::importFromClipboard()
{
    QVariantMap info;
    // The delegate is passed on only when the browser's controller implements the interface;
    // otherwise the action runs with an empty map.
    if (auto *delegate = dynamic_cast<RKClipboardImportDelegate *>(mController.browserViewController()))
        info.insert(kClipboardDelgateKey, QVariant::fromValue(delegate));
    engine()->executeAction(kImportClipboardActionId, info);
}
