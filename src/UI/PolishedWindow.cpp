#include "UI/PolishedWindow.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEvent.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKTextView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace

PolishedWindow::PolishedWindow(QWidget *parent) : QMainWindow(parent)
{
    watch(this);
}

RKTextView *PolishedWindow::fieldEditor(bool createFlag, const QObject *forObject)
{
    (void)createFlag;
    if (forObject && QByteArray(forObject->metaObject()->className()).contains("TokenField"))
        return nullptr;
    if (!mFieldEditor)
        mFieldEditor = RKTextView::fieldEditor();
    return mFieldEditor;
}

void PolishedWindow::handOutFieldEditor(QObject *object)
{
    auto *field = qobject_cast<QLineEdit *>(object);
    if (!field)
        return;
    if (RKTextView *editor = fieldEditor(true, field))
        editor->serve(field);
}

QString PolishedWindow::titleForDocument(const QString &documentName)
{
    const QString program = QStringLiteral("Ravik");
    return documentName.isEmpty() ? program : documentName + QStringLiteral(" \u2014 ") + program;
}

void PolishedWindow::showDocumentTitle(QWidget *window, const QString &documentName,
                                       const QString &documentPath)
{
    if (!window)
        return;
    window->setWindowTitle(titleForDocument(documentName));
    if (documentName.isEmpty())
        window->setWindowFilePath(QString());
    else if (!documentPath.isEmpty() && QFileInfo::exists(documentPath))
        window->setWindowFilePath(documentPath);
}

bool PolishedWindow::isApplicationEnabled()
{
    // The application object answers "enabled"; one that has no such flag is always on.
    const QVariant enabled = qApp ? qApp->property("enabled") : QVariant();
    return !enabled.isValid() || enabled.toBool();
}

bool PolishedWindow::canZoomOnScreens(const QRectF &screensUnion)
{
    return screensUnion.width() > kMinimumZoomWidth && screensUnion.height() > kMinimumZoomHeight;
}

void PolishedWindow::zoom()
{
    if (!canZoomOnScreens(RKMultipleScreenCaptureUtility::screentRect()))
        return;
    mZooming = true;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    mZooming = false;
}

bool PolishedWindow::validateMenuItem(const QAction *item) const
{
    if (!isApplicationEnabled())
        return false;
    return item && item->isEnabled();
}

void PolishedWindow::watch(QObject *object)
{
    // Views added later are watched as they arrive (ChildAdded below).
    object->installEventFilter(this);
    if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setMouseTracking(true);
    handOutFieldEditor(object);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            watch(child);
}

bool PolishedWindow::flagsChanged(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isModifierKey(key->key()))
        return false;
    const std::optional<RKEvent> flags = RKEvent::fromQtEvent(event, QTransform());
    if (!flags)
        return true;
    platform::NotificationCenter::defaultCenter().post(kFlagsDidSetEventNotification, this,
                                                       {{kEvent, QVariant::fromValue(*flags)}});
    return true;
}

bool PolishedWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watch(child);
        break;
    }
    case QEvent::ChildPolished:
        // A field made here is only a field once its constructor has run, after it was added.
        handOutFieldEditor(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Modifier changes are announced once, whichever view has the focus, and go no further.
        if (flagsChanged(event))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void PolishedWindow::keyPressEvent(QKeyEvent *event)
{
    if (!flagsChanged(event))
        QMainWindow::keyPressEvent(event);
}

void PolishedWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (!flagsChanged(event))
        QMainWindow::keyReleaseEvent(event);
}

void PolishedWindow::closeEvent(QCloseEvent *event)
{
    if (!mCloseRequestHandler) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window stays until the application has decided; a quit that goes ahead ends it with the rest.
    event->ignore();
    QTimer::singleShot(0, this, [this] {
        if (mCloseRequestHandler)
            mCloseRequestHandler();
    });
}

void PolishedWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A window manager's maximise is a zoom too: taken back on screens too small for it.
    if (event->type() == QEvent::WindowStateChange && !mZooming && isMaximized() &&
        !canZoomOnScreens(RKMultipleScreenCaptureUtility::screentRect()))
        QTimer::singleShot(0, this, [this] { showNormal(); });
}
