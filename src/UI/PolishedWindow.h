#pragma once

#include <QMainWindow>
#include <QRectF>
#include <functional>

class QAction;
class RKTextView;

// The main application's main window. Every view in it receives mouse-moved events without asking, every
// change of the modifier keys is announced (with the event under "Event"), it refuses to zoom on small
// screens and validates no menu item while the application is switched off. Closing it asks the
// application whether it may quit (the one decision path of every quit).
class PolishedWindow : public QMainWindow {
    Q_OBJECT

public:
    // A display arrangement whose combined frame is at most this size leaves no room to zoom into.
    static constexpr double kMinimumZoomWidth = 936;
    static constexpr double kMinimumZoomHeight = 651;

    explicit PolishedWindow(QWidget *parent = nullptr);

    // The editor a text field of this window edits with: one shared editor for every field (made on the
    // first request, whatever it asks), none for a token field, which keeps its own. Every line edit of
    // the window is handed it as it arrives.
    RKTextView *fieldEditor(bool createFlag, const QObject *forObject);

    // Names the window after the document it shows, with the program's name after it as this desktop's
    // windows are named; with no name, after the program alone. The window's file becomes the
    // document's path when something is there, and nothing with no name.
    static void showDocumentTitle(QWidget *window, const QString &documentName, const QString &documentPath);
    static QString titleForDocument(const QString &documentName);

    // Zooms (maximises, or back) only when the screens' union is larger than the minimum.
    void zoom();
    static bool canZoomOnScreens(const QRectF &screensUnion);
    // False for every item while the application is switched off, the item's own state otherwise.
    bool validateMenuItem(const QAction *item) const;
    static bool isApplicationEnabled();

    // What a close request does instead of closing: the application decides whether to quit.
    void setCloseRequestHandler(std::function<void()> handler) { mCloseRequestHandler = std::move(handler); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void watch(QObject *object);
    void handOutFieldEditor(QObject *object);
    bool flagsChanged(QEvent *event);

    RKTextView *mFieldEditor = nullptr;
    std::function<void()> mCloseRequestHandler;
    bool mZooming = false;
};
