/*
 * Shows the licence agreement in a window and passes the user's answer to a completion handler.
 * The constructor builds the dialog once; handleEULAWithCompletionHandler stores the handler,
 * fills in the version and shows the window without waiting. Buttons and window closing go through
 * the dialog's accepted and rejected signals to agree() and decline(), which meet in finish(). The
 * flag isEULAWindowVisible ensures that one showing gives one answer. Saving the PDF stands apart
 * and leaves the question open.
 */
#include "Application Controller/RKEulaController.h"

#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Gives an empty text when the resource is missing or cannot be opened; the window then still
// appears, with an empty text box.
QString agreementText()
{
    const QString path =
        platform::Bundle::mainBundle().pathForResource(QStringLiteral("EULA"), QStringLiteral("txt"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

RKEulaController::RKEulaController()
    : mDesktopFolder([] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); })
{
    // The dialog has no parent, so the destructor deletes it.
    mWindow = new QDialog;
    mWindow->setObjectName(QStringLiteral("RKEula"));
    mWindow->setWindowTitle(QStringLiteral("Ravik Licence Agreement"));
    QPalette palette = mWindow->palette();
    palette.setColor(QPalette::Window, Qt::white);
    mWindow->setPalette(palette);
    mWindow->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(mWindow);
    mVersionField = new QLabel(mWindow);
    layout->addWidget(mVersionField);
    auto *text = new QPlainTextEdit(agreementText(), mWindow);
    text->setReadOnly(true);
    text->setMinimumSize(520, 360);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(mWindow);
    // The action role closes nothing: the click goes straight to savePDF(), and the user can still
    // agree or decline afterwards.
    QPushButton *save = buttons->addButton(platform::localized(QStringLiteral("EULA_SAVE_PDF")),
                                           QDialogButtonBox::ActionRole);
    QPushButton *decline =
        buttons->addButton(platform::localized(QStringLiteral("EULA_DECLINE")), QDialogButtonBox::RejectRole);
    QPushButton *agree =
        buttons->addButton(platform::localized(QStringLiteral("EULA_AGREE")), QDialogButtonBox::AcceptRole);
    agree->setDefault(true);
    layout->addWidget(buttons);
    connect(save, &QPushButton::clicked, this, [this] { savePDF(); });
    connect(agree, &QPushButton::clicked, mWindow.data(), &QDialog::accept);
    connect(decline, &QPushButton::clicked, mWindow.data(), &QDialog::reject);
    // Escape and the window manager's close button reject as well: both decline.
    connect(mWindow.data(), &QDialog::accepted, this, [this] { this->agree(); });
    connect(mWindow.data(), &QDialog::rejected, this, [this] { this->decline(); });
}

RKEulaController::~RKEulaController()
{
    delete mWindow;
}

// True for a same-version launch, false for the other launch types. Only the launch type decides;
// the user's answer is not stored here.
bool RKEulaController::didAgreeForEULA()
{
    return RKAppStatus::appStatus()->launchType() == RKAppStatus::kSameVersionLaunch;
}

void RKEulaController::handleEULAWithCompletionHandler(std::function<void(bool)> completion)
{
    // Returns while the window is still open, so the caller must continue in the handler. A second
    // call before the answer replaces the first handler.
    eulaCompletion = std::move(completion);
    const QString version = platform::Bundle::mainBundle()
                                .objectForInfoDictionaryKey(platform::kBundleShortVersionKey)
                                .toString();
    mVersionField->setText(platform::localized(QStringLiteral("APP_VERSION")).arg(version));
    mWindow->adjustSize();
    // Centred after adjustSize(), since the sum needs the final size: on a 1920 by 1040 area at
    // the origin, a 600 by 500 window goes to 959 - 299 = 660 and 519 - 249 = 270.
    if (const QScreen *screen = mWindow->screen())
        mWindow->move(screen->availableGeometry().center() - mWindow->rect().center());
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
    isEULAWindowVisible = true;
}

void RKEulaController::agree()
{
    finish(true);
}

void RKEulaController::decline()
{
    finish(false);
}

void RKEulaController::finish(bool agreed)
{
    // agree() and decline() are public and can also come without a shown window; such calls end
    // here. The flag is cleared before the handler runs, so the handler may show the window again.
    if (!isEULAWindowVisible)
        return;
    isEULAWindowVisible = false;
    mWindow->hide();
    // Called once: the answer is given.
    if (auto completion = std::exchange(eulaCompletion, {}))
        completion(agreed);
}

bool RKEulaController::savePDF()
{
    const QString pdf =
        platform::Bundle::mainBundle().pathForResource(QStringLiteral(".EULA"), QStringLiteral("pdf"));
    if (pdf.isEmpty())
        return false;
    const QString name = platform::localized(QStringLiteral("EULA_FILE"));
    const QString desktop = mDesktopFolder ? mDesktopFolder() : QString();
    QString target;
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) {
        target = QDir(desktop).filePath(name);
    } else {
        // Many sessions here have no desktop folder: the user picks the place instead.
        target = QFileDialog::getSaveFileName(mWindow, platform::localized(QStringLiteral("EULA_SAVE_PDF")),
                                              QDir::home().filePath(name), QStringLiteral("PDF (*.pdf)"));
        if (target.isEmpty())
            return false;
    }
    // An existing file of that name stays as it is.
    return QFile::copy(pdf, target);
}
