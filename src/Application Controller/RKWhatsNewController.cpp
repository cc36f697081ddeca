/*
 * Shows a list of new features once per controller and tells the caller when it is over. The
 * constructor loads the texts, but the window is built only when it is shown, either straight from
 * a caller or from the launch trigger after a delay and a check that the application is enabled.
 * Both buttons, a rejected dialog and a loss of focus lead to gotIt, which stops the observers,
 * hides the window and then runs the stored completion. The thank-you address is built and opened
 * from a timer that does not depend on the controller.
 */
#include "Application Controller/RKWhatsNewController.h"

#include "Application Controller/RKApplicationExt.h"
#include "Application Controller/RKEncoder.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Color.h"
#include "UI/Editor/RKWindowPool.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString kThankYouPage = QStringLiteral("https://www.brightfold.com/thank-you/ravik/");
// What the machine's serial is keyed with, so the identifier sent is this program's alone.
const QByteArray kApplicationIdentifier = QByteArrayLiteral("com.brightfold.Ravik.thank-you");
// Counted from the launch trigger; whether the application is enabled is looked at only when this
// time is up.
constexpr int kShowDelayMs = 2500;
constexpr int kThankYouDelayMs = 400;
// Added to the measured text height of a row; the delegate puts half of it, 12.5, above the text.
constexpr double kRowPadding = 25.0;
// Stands in for the text width while there is no table or column to measure.
constexpr double kWidthWithoutColumns = 336.0;

// Returns a reference to one shared function object, so assigning through it replaces the opener
// for every later call.
RKWhatsNewController::UrlOpener &urlOpener()
{
    static RKWhatsNewController::UrlOpener opener = [](const QUrl &address) {
        return QDesktopServices::openUrl(address);
    };
    return opener;
}

// The size is applied to whichever font is found, so the fallback to the system font keeps the
// difference between normal and emphasised text.
QFont featureFont(double points)
{
    QFont font = QFontDatabase::hasFamily(QStringLiteral("Helvetica Neue"))
                     ? QFont(QStringLiteral("Helvetica Neue"))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    return font;
}

// An application object of another class counts as enabled; otherwise the launch path would wait
// for a notification that such an object may not send.
bool applicationIsEnabled()
{
    const auto *application = qobject_cast<RKApplicationExt *>(QCoreApplication::instance());
    return !application || application->enabled();
}

// Paints a row's styled text as the controller lays it out; rows are not selectable.
class FeatureDelegate : public QStyledItemDelegate {
public:
    explicit FeatureDelegate(RKWhatsNewController *controller, QObject *parent)
        : QStyledItemDelegate(parent), mController(controller)
    {
    }

    // The base class is not called, so no selection or focus is drawn. The zero margin and the
    // width less 8, 4 on each side, must agree with usableWidth: text laid out narrower here than
    // it was measured could wrap onto a line the row has no room for. A cell 356 wide gives text
    // 348 wide.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const std::unique_ptr<QTextDocument> document =
            mController->attributedStringAtIndex(index.row()).toTextDocument();
        document->setDocumentMargin(0);
        document->setTextWidth(option.rect.width() - 8);
        painter->save();
        painter->translate(option.rect.left() + 4, option.rect.top() + kRowPadding / 2);
        document->drawContents(painter);
        painter->restore();
    }

    // The height comes from the controller's column width, not from the option's rectangle, and is
    // rounded up so that a fraction cannot cut off the last line.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(option.rect.width(), int(std::ceil(mController->heightOfRow(index.row()))));
    }

private:
    // Not owned. gotIt takes the delegate off the table, which ends the calls made through this
    // pointer.
    RKWhatsNewController *mController;
};

} // namespace

// A missing property list, or one that is not a dictionary, leaves both lists empty, and the
// window then has a table without rows. The two lists belong together by index: entry 2 of the
// highlights is the phrase to emphasise in feature 2.
RKWhatsNewController::RKWhatsNewController(platform::UserDefaults &defaults, uint64_t launchType)
    : mDefaults(defaults), mLaunchType(launchType)
{
    const QString path =
        platform::Bundle::mainBundle().pathForResource(QStringLiteral("WhatsNew"), QStringLiteral("plist"));
    const QVariantMap contents =
        path.isEmpty() ? QVariantMap() : platform::PropertyList::readFile(path).toMap();
    mFeatureList = contents.value(QStringLiteral("NewFeatures")).toStringList();
    mFeatureListHighlight = contents.value(QStringLiteral("NewFeatures_Highlight")).toStringList();
}

RKWhatsNewController::~RKWhatsNewController()
{
    // Observers go first because deleting a window that has the focus can move the focus, and the
    // focus handler would then call gotIt on a controller being destroyed.
    stopObserving();
    delete mWhatsNewWindow;
}

// The title label and the buttons are given localization keys as their texts, which configureUI
// then replaces. The dialog has no parent, so the destructor has to delete it; the widgets inside
// belong to the dialog.
void RKWhatsNewController::buildWindow()
{
    mWhatsNewWindow = new QDialog;
    mWhatsNewWindow->setObjectName(QStringLiteral("RKWhatsNew"));
    mWhatsNewWindow->setWindowTitle(platform::localized(QStringLiteral("Whats_New_Title")));
    auto *layout = new QVBoxLayout(mWhatsNewWindow);
    mWhatsNewTitle = new QLabel(QStringLiteral("Whats_New_Title"), mWhatsNewWindow);
    QFont titleFont = mWhatsNewTitle->font();
    titleFont.setPointSizeF(18.0);
    titleFont.setBold(true);
    mWhatsNewTitle->setFont(titleFont);
    mWhatsNewTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(mWhatsNewTitle);

    mFeatureListView = new QTableWidget(int(mFeatureList.size()), 1, mWhatsNewWindow);
    mFeatureListView->horizontalHeader()->hide();
    mFeatureListView->verticalHeader()->hide();
    // The single column fills the table, which is what lets usableWidth take the column's width as
    // the width a row can use.
    mFeatureListView->horizontalHeader()->setStretchLastSection(true);
    mFeatureListView->setSelectionMode(QAbstractItemView::NoSelection);
    mFeatureListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mFeatureListView->setFocusPolicy(Qt::NoFocus);
    mFeatureListView->setShowGrid(false);
    mFeatureListView->setFrameShape(QFrame::NoFrame);
    mFeatureListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFeatureListView->setItemDelegate(new FeatureDelegate(this, mFeatureListView));
    for (int row = 0; row < mFeatureList.size(); ++row) {
        auto *item = new QTableWidgetItem(mFeatureList.at(row));
        // Leaves out the selectable and editable flags that a table item has by default.
        item->setFlags(Qt::ItemIsEnabled);
        mFeatureListView->setItem(row, 0, item);
    }
    mFeatureListView->setMinimumSize(356, 300);
    layout->addWidget(mFeatureListView, 1);

    mWhatsNewButton = new QPushButton(QStringLiteral("WhatsNew_GotIt"), mWhatsNewWindow);
    // Return presses this button. The other one has autoDefault off, so it does not become the
    // default by taking the focus, and Return does not open the web page by accident.
    mWhatsNewButton->setDefault(true);
    mWhatsNewButton->setAutoDefault(true);
    connect(mWhatsNewButton, &QPushButton::clicked, this, &RKWhatsNewController::gotIt);
    // The page leaves the machine only when the person asks for it.
    mThankYouButton = new QPushButton(QStringLiteral("WhatsNew_ThankYou"), mWhatsNewWindow);
    mThankYouButton->setAutoDefault(false);
    connect(mThankYouButton, &QPushButton::clicked, this, &RKWhatsNewController::visitThankYouPage);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mThankYouButton);
    buttons->addWidget(mWhatsNewButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Closing the window by its title bar or Escape is dismissing it.
    connect(mWhatsNewWindow, &QDialog::rejected, this, &RKWhatsNewController::gotIt);
}

// Must run after buildWindow and once per window: it reads the key out of each control and writes
// the translation over it, so a second run would look up text that is already translated.
void RKWhatsNewController::configureUI()
{
    // The texts of the window's controls name their localized texts.
    mWhatsNewButton->setText(platform::localized(mWhatsNewButton->text()));
    mThankYouButton->setText(platform::localized(mThankYouButton->text()));
    QPalette palette = mWhatsNewButton->palette();
    palette.setColor(
        QPalette::ButtonText,
        platform::Color::colorWithCalibratedRed(100 / 255.0, 133 / 255.0, 178 / 255.0).toQColor());
    mWhatsNewButton->setPalette(palette);
    mWhatsNewTitle->setText(platform::localized(mWhatsNewTitle->text()));
}

// The measuring in heightOfRow and the painting in the delegate both start from this text, so a
// change of font here changes both together. A row outside the list gives an empty text.
platform::AttributedString RKWhatsNewController::attributedStringAtIndex(int row) const
{
    if (row < 0 || row >= mFeatureList.size())
        return {};
    const QString &feature = mFeatureList.at(row);
    // Qt's layout has no maximum line height; the two sizes' own line heights stay within 21 pt.
    platform::ParagraphStyle paragraph;
    platform::AttributedString text(
        feature, {{platform::kFontAttributeName, featureFont(16.0)},
                  {platform::kForegroundColorAttributeName,
                   QVariant::fromValue(
                       platform::Color::colorWithCalibratedRed(128 / 255.0, 128 / 255.0, 134 / 255.0))},
                  {platform::kParagraphStyleAttributeName, QVariant::fromValue(paragraph)}});
    // The highlight list may be shorter than the feature list; the rows beyond its end stay plain.
    const QString highlight = row < mFeatureListHighlight.size() ? mFeatureListHighlight.at(row) : QString();
    // An empty phrase has to be ruled out first, because indexOf finds an empty string at 0. Only
    // the first occurrence is emphasised: "export" in "Faster export to PDF" is found at 7, so the
    // range is 7 with length 6. A phrase that does not occur gives -1 and leaves the row plain.
    const qsizetype at = highlight.isEmpty() ? -1 : feature.indexOf(highlight);
    if (at >= 0)
        text.setAttributes({{platform::kFontAttributeName, featureFont(18.0)},
                            {platform::kForegroundColorAttributeName,
                             QVariant::fromValue(platform::Color::colorWithCalibratedWhite(0.345, 1.0))},
                            {platform::kParagraphStyleAttributeName, QVariant::fromValue(paragraph)}},
                           {at, highlight.size()});
    return text;
}

double RKWhatsNewController::usableWidth() const
{
    if (!mFeatureListView || mFeatureListView->columnCount() == 0)
        return kWidthWithoutColumns;
    // The 8 is the delegate's 4 on the left and 4 on the right.
    double width = mFeatureListView->columnWidth(0) - 8.0;
    // A scroller that is always there takes its width from the column.
    if (mFeatureListView->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        width -= mFeatureListView->verticalScrollBar()->sizeHint().width();
    return width;
}

double RKWhatsNewController::heightOfRow(int row) const
{
    return heightForAttributedStringDrawing(attributedStringAtIndex(row), usableWidth()) + kRowPadding;
}

// The completion runs at once when the launch is neither a first one nor an upgrade. Otherwise it
// is kept until the window is dismissed, so whoever waits for it waits for the user.
void RKWhatsNewController::didTriggerAppLaunch(std::function<void()> completion)
{
    mCompletion = std::move(completion);
    if (mLaunchType != RKAppStatus::kUpgradeLaunch && mLaunchType != RKAppStatus::kFirstLaunch) {
        markCompletion();
        return;
    }
    // Passing this as the context drops the timer if the controller is destroyed during the delay.
    QTimer::singleShot(kShowDelayMs, this, [this] {
        if (applicationIsEnabled()) {
            showWhatsNew();
            return;
        }
        platform::NotificationCenter::defaultCenter().addObserver(
            RKAppEnabledStateChangeNotification, nullptr,
            [this](const platform::Notification &) { appEnabledStateDidChange(); }, this);
    });
}

void RKWhatsNewController::appEnabledStateDidChange()
{
    // The notification reports a change in either direction; while the application is still
    // disabled the observer stays registered.
    if (!applicationIsEnabled())
        return;
    // Removed before showing, so that later changes of the state do not come back here.
    platform::NotificationCenter::defaultCenter().removeObserver(this, RKAppEnabledStateChangeNotification);
    showWhatsNewWithoutResignBehavior();
}

void RKWhatsNewController::showWhatsNewWithCompletionCallback(std::function<void()> completion)
{
    mCompletion = std::move(completion);
    showWhatsNew();
}

void RKWhatsNewController::showWhatsNew()
{
    showWindow(true);
}

void RKWhatsNewController::showWhatsNewWithoutResignBehavior()
{
    showWindow(false);
}

void RKWhatsNewController::showWindow(bool dismissOnResign)
{
    // A later request does nothing, even after the window was dismissed; showing it again takes a
    // new controller.
    if (mShown)
        return;
    mShown = true;
    // Made only when it shows: most launches repeat a version and never show it.
    buildWindow();
    configureUI();
    if (dismissOnResign) {
        // Another window of this program becoming active dismisses it; a window of another program
        // does not (with focus following the mouse it would go before anyone read it).
        auto wasKey = std::make_shared<bool>(false);
        // The flag is shared because it must outlive this call and keep its value between focus
        // changes. Until the window has had the focus once, other windows getting it are ignored;
        // otherwise the focus changes around showing could dismiss it at once. A null window means
        // that the focus left the program, and a window whose transient parent is this one, such
        // as a popup, does not count as another window.
        mFocusConnection =
            connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, wasKey](QWindow *window) {
                if (!mWhatsNewWindow || !window)
                    return;
                if (window == mWhatsNewWindow->windowHandle()) {
                    *wasKey = true;
                    return;
                }
                if (*wasKey && window->transientParent() != mWhatsNewWindow->windowHandle())
                    gotIt();
            });
    }
    // Transparent before it is shown, so it does not flash up at full strength before the fade
    // starts.
    mWhatsNewWindow->setWindowOpacity(0.0);
    // The size must be settled before centring, which works from the window's rectangle.
    mWhatsNewWindow->adjustSize();
    if (const QScreen *screen = mWhatsNewWindow->screen())
        mWhatsNewWindow->move(screen->availableGeometry().center() - mWhatsNewWindow->rect().center());
    mWhatsNewWindow->show();
    mWhatsNewWindow->raise();
    mWhatsNewWindow->activateWindow();
    // Done after show, when the layout has given the column its real width; the height of wrapped
    // text depends on it.
    for (int row = 0; row < mFeatureList.size(); ++row)
        mFeatureListView->setRowHeight(row, int(std::ceil(heightOfRow(row))));
    // The animation is a child of the window, so it goes with the window if that is deleted during
    // the fade, and otherwise deletes itself at the end.
    auto *fade = new QPropertyAnimation(mWhatsNewWindow, "windowOpacity", mWhatsNewWindow);
    fade->setDuration(250);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Called by gotIt and again by the destructor. Disconnecting a connection that was never made or
// is already gone just returns false.
void RKWhatsNewController::stopObserving()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(mFocusConnection);
}

void RKWhatsNewController::gotIt()
{
    // Several routes lead here, and one can set off another, so only the first call does the work.
    if (mDismissed)
        return;
    mDismissed = true;
    // Comes before hiding, since hiding hands the focus to another window, which is what the focus
    // handler listens for.
    stopObserving();
    if (mWhatsNewWindow) {
        mFeatureListView->setItemDelegate(nullptr);
        mFeatureListView->clear();
        mWhatsNewWindow->hide();
        RKWindowPool::sharedWindowPool()->removeWindow(mWhatsNewWindow);
    }
    // Last, so the completion finds the window already hidden.
    markCompletion();
}

// The visit is written to the defaults before the window is dismissed, so it is already stored
// when the completion runs.
void RKWhatsNewController::visitThankYouPage()
{
    thankUser();
    mDefaults.setObject(true, kDidVisitWhatsNew);
    mDefaults.synchronize();
    gotIt();
}

void RKWhatsNewController::thankUser()
{
    const QString version = platform::Bundle::mainBundle()
                                .objectForInfoDictionaryKey(platform::kBundleShortVersionKey)
                                .toString();
    // Version and language are read now and captured by value; the serial is read only when the
    // timer fires. If it stays empty, the identifier is null and the plain page is opened.
    const QString language = PreferredLanguageIdentifier();
    // The controller may be gone by then: the page needs nothing of it.
    QTimer::singleShot(kThankYouDelayMs, qApp, [version, language] {
        QString serial;
        CopySerialNumber(&serial);
        urlOpener()(thankYouAddress(applicationMachineIdentifier(serial), AppType(), version, language));
    });
}

void RKWhatsNewController::markCompletion()
{
    // The member is emptied before the call, so a completion that leads back here does not run a
    // second time.
    if (std::function<void()> completion = std::exchange(mCompletion, nullptr))
        completion();
}

// The serial is the HMAC key and the program's identifier is the message, so a machine gives the
// same result on each run. The first 16 of the 32 hash bytes are kept, which makes 32 hex digits.
QString RKWhatsNewController::applicationMachineIdentifier(const QString &serialNumber)
{
    if (serialNumber.isEmpty())
        return {};
    return QString::fromLatin1(QMessageAuthenticationCode::hash(kApplicationIdentifier, serialNumber.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .left(16)
                                   .toHex());
}

QUrl RKWhatsNewController::thankYouAddress(const QString &machineIdentifier, int appType,
                                           const QString &version, const QString &language)
{
    if (machineIdentifier.isEmpty())
        return QUrl(kThankYouPage);
    // The values are digits, letters, dots and dashes; anything else is escaped rather than allowed to add
    // a key of its own.
    const auto value = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    // Each text is escaped before it is joined: "zh-Hans" passes unchanged, while "en&x=1" becomes
    // "en%26x%3D1" and stays one value. Strict mode fits because nothing is left to repair; a
    // malformed address would become an invalid URL instead of being altered.
    return QUrl(kThankYouPage + QStringLiteral("?q=") + value(RKEncoder::encodeString(machineIdentifier)) +
                    QStringLiteral("&aps=") + QString::number(appType) + QStringLiteral("&apv=") +
                    value(version) + QStringLiteral("&lang=") + value(language),
                QUrl::StrictMode);
}

// Replaces the opener for the whole process. A page already waiting on its timer uses the new one
// too, because the opener is looked up when the timer fires.
void RKWhatsNewController::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}
