// Text being typed in place on the real main window, on an X server of the test's own: the Edit menu
// chosen with the mouse acts on the text (select all, copy, cut, paste) and offers nothing that would act
// on the annotations; the selected text is dragged out of the box into a text field of another window, and
// text dragged out of another program's field is dropped into the box in place of its selection.
#include "Application Controller/MainWindowOnScreen.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "UI/Editor/RKTextEditorView.h"

#include <QClipboard>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSocketNotifier>

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// Sees the drag moves a widget is offered, before it answers them; read from the hand's thread.
class DragMoves : public QObject {
public:
    explicit DragMoves(QWidget *widget) : mWidget(widget) { widget->installEventFilter(this); }
    ~DragMoves() override { mWidget->removeEventFilter(this); }
    bool offeredAt(QPoint local) const { return mX == local.x() && mY == local.y(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            const QPoint at = static_cast<QDragMoveEvent *>(event)->position().toPoint();
            mX = at.x();
            mY = at.y();
        }
        return false;
    }

private:
    QWidget *mWidget;
    std::atomic<int> mX{-1};
    std::atomic<int> mY{-1};
};

// Says on its output when the widget is pressed.
class PressSeen : public QObject {
public:
    explicit PressSeen(QWidget *widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            std::printf("pressed\n");
            std::fflush(stdout);
        }
        return false;
    }
};

const QString kGiver = QStringLiteral("text-drag-giver");

constexpr uint32_t kShiftKey = 0xffe1;
constexpr uint32_t kLeftKey = 0xff51;

int editTheTypedTextFromTheMenuAndByDragging()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    MainWindowOnScreen screen;
    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    screen.window().move(0, 0);
    if (const QString failure = screen.open(picture, QStringLiteral("Typed"), QSize(860, 700));
        !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    // A text field in a window of its own beside the main window takes a drop; another program's field
    // gives a text to drop.
    QLineEdit target;
    target.setGeometry(960, 100, 260, 40);
    target.show();
    if (!testsupport::spinUntil([&] { return target.windowHandle() && target.windowHandle()->isExposed(); }))
        return testsupport::childFailure("the window of the text field was never exposed");
    if (target.frameGeometry().intersects(screen.window().frameGeometry()))
        return testsupport::childFailure("the text field lies over the main window");
    QProcess giver;
    giver.start(QCoreApplication::applicationFilePath(), testsupport::childProcessArguments(kGiver));
    const auto said = [&](const QByteArray &line) {
        return testsupport::spinUntil(
            [&] { return giver.canReadLine() && giver.readLine().trimmed().startsWith(line); }, 20000);
    };
    const auto giverUp = [&]() -> std::optional<QPoint> {
        if (!testsupport::spinUntil([&] { return giver.canReadLine(); }, 20000))
            return std::nullopt;
        const QList<QByteArray> words = giver.readLine().trimmed().split(' ');
        if (words.size() != 3 || words.front() != "ready")
            return std::nullopt;
        return QPoint(words.at(1).toInt(), words.at(2).toInt());
    }();
    if (!giverUp)
        return testsupport::childFailure("the program giving a text never showed its field");

    const auto document = screen.document;
    const auto count = [&] { return document->annotationContainer()->count(); };
    const qsizetype before = count();
    RKTextEditorView *typing = screen.canvas()->textEditor();
    if (!screen.choose(1009))
        return testsupport::childFailure("the text cell did not choose the text tool");
    screen.click({60, 150});
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return testsupport::childFailure("the click with the text tool started no edit");
    for (char letter : QByteArray("hello world"))
        if (!testsupport::pressKeys(display, {uint32_t(letter)}))
            return testsupport::childFailure("the letter %c was not pressed", letter);
    if (!testsupport::spinUntil([&] { return typing->string() == QStringLiteral("hello world"); }))
        return testsupport::childFailure("the box holds \"%s\"", qPrintable(typing->string()));

    // The Edit menu opened with the mouse: what it offers, and a command chosen from it.
    RKMainMenu &menu = screen.menu();
    QMenu *edit = menu.menu(RKMainMenu::Menu::Edit);
    const auto openEdit = [&] { return screen.openMenu(RKMainMenu::Menu::Edit); };
    const auto choose = [&](const char *command) {
        return screen.chooseFromMenu(RKMainMenu::Menu::Edit, command);
    };
    // A press, a drag in steps to the widget and a few moves over it, each waited for until the widget is
    // offered it (so that its answer to the last one is in before the release), then the release. The
    // drag runs an event loop of its own from its first move on: a hand on another thread moves the
    // pointer meanwhile, while this thread goes on handling events.
    const auto dragInto = [&](QPoint from, QPoint to, QWidget *receiver) {
        if (!screen.moveTo(from) || !screen.press(true))
            return false;
        DragMoves moves(receiver);
        QList<std::pair<QPoint, QPoint>> nudges;
        for (const QPoint nudge : {QPoint(1, 0), QPoint(1, 1), QPoint(0, 0)})
            nudges.append({to + nudge, receiver->mapFromGlobal(to + nudge)});
        std::atomic<bool> done{false};
        bool arrived = true;
        std::thread hand([&] {
            for (int step = 1; step <= 12; ++step)
                testsupport::movePointerTo(display, from + (to - from) * step / 12);
            for (const auto &[global, local] : nudges) {
                // A drag sends no new place while its last one is unanswered, and a pointer put where it
                // is makes no move: it goes one pixel off and back until the place is offered.
                QElapsedTimer waited;
                waited.start();
                for (int attempt = 0; !moves.offeredAt(local) && waited.elapsed() < 10000; ++attempt) {
                    testsupport::movePointerTo(display, global + QPoint(0, attempt % 2));
                    QElapsedTimer polled;
                    polled.start();
                    while (!moves.offeredAt(local) && polled.elapsed() < 100)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                arrived = arrived && moves.offeredAt(local);
            }
            testsupport::pressPointerButton(display, 1, false);
            done = true;
        });
        testsupport::spinUntil([&] { return done.load(); }, 30000);
        hand.join();
        return arrived &&
               testsupport::spinUntil([] { return !(QGuiApplication::mouseButtons() & Qt::LeftButton); });
    };
    const auto enabled = [&](const char *command) {
        return menu.item(QString::fromLatin1(command))->isEnabled();
    };
    if (!openEdit())
        return testsupport::childFailure("the Edit menu did not open");
    // Nothing is selected in the text: nothing to copy, cut or delete; nothing acts on the annotations.
    for (const char *command : {"copy:", "cut:", "delete:", "duplicate:", "undo:", "wipe:"})
        if (enabled(command))
            return testsupport::childFailure("%s is offered while a text without a selection is typed",
                                             command);
    if (!enabled("selectAll:"))
        return testsupport::childFailure("Select All is not offered while a text is typed");
    edit->hide();
    if (!testsupport::spinUntil([&] { return !edit->isVisible(); }) || !typing->isEditing())
        return testsupport::childFailure("closing the Edit menu ended the edit");

    QGuiApplication::clipboard()->clear();
    if (!choose("selectAll:") || typing->selectedRange() != RKTextEditorView::Range{0, 11})
        return testsupport::childFailure("Select All selected %lld, %lld of the text",
                                         qint64(typing->selectedRange().location),
                                         qint64(typing->selectedRange().length));
    if (!choose("copy:") || !testsupport::spinUntil([] {
            return QGuiApplication::clipboard()->text() == QStringLiteral("hello world");
        }))
        return testsupport::childFailure("Copy put \"%s\" on the clipboard",
                                         qPrintable(QGuiApplication::clipboard()->text()));
    if (!choose("cut:") || !testsupport::spinUntil([&] { return typing->string().isEmpty(); }))
        return testsupport::childFailure("Cut left \"%s\"", qPrintable(typing->string()));
    if (!choose("paste:") || !choose("paste:") ||
        !testsupport::spinUntil([&] { return typing->string() == QStringLiteral("hello worldhello world"); }))
        return testsupport::childFailure("Paste twice gave \"%s\"", qPrintable(typing->string()));
    // Select All, then Delete from the menu: the text goes, not an annotation.
    if (!choose("selectAll:") || !choose("delete:") ||
        !testsupport::spinUntil([&] { return typing->string().isEmpty(); }))
        return testsupport::childFailure("Delete left \"%s\"", qPrintable(typing->string()));
    // The new box joins the document only when its edit ends.
    if (!choose("paste:") || !typing->isEditing() || count() != before)
        return testsupport::childFailure("the edit did not go on after the menu's commands");
    if (typing->string() != QStringLiteral("hello world"))
        return testsupport::childFailure("the box holds \"%s\"", qPrintable(typing->string()));

    // "world" selected with the keys, dragged out of the box into the other window's field.
    for (int step = 0; step < 5; ++step)
        if (!screen.keys({kShiftKey, kLeftKey}))
            return testsupport::childFailure("Shift+Left was not pressed");
    if (!testsupport::spinUntil([&] { return typing->selectedRange() == RKTextEditorView::Range{6, 5}; }))
        return testsupport::childFailure("the keys selected %lld, %lld",
                                         qint64(typing->selectedRange().location),
                                         qint64(typing->selectedRange().length));
    const std::shared_ptr<RKGlyphInfo> letter = typing->glyphInfoForCharIndex(8);
    if (!letter)
        return testsupport::childFailure("the text has no glyph at 8");
    const QPoint from = screen.onScreen(typing->boxToDocument().map(letter->glyphRect().center()));
    const QPoint into = target.mapToGlobal(target.rect().center());
    if (!dragInto(from, into, &target))
        return testsupport::childFailure("the drag from the box never reached the field");
    if (!testsupport::spinUntil([&] { return target.text() == QStringLiteral("world"); }))
        return testsupport::childFailure("the field took \"%s\" from the box", qPrintable(target.text()));
    if (!typing->isEditing() || typing->string() != QStringLiteral("hello world"))
        return testsupport::childFailure("dragging out left the box %s with \"%s\"",
                                         typing->isEditing() ? "open" : "closed",
                                         qPrintable(typing->string()));

    // The other program's selected text dragged into the box takes the place of the selection; this
    // program is the target only, so its own thread waits for each place to be offered.
    const QPoint onto = screen.onScreen(typing->boxToDocument().map(letter->glyphRect().center()));
    if (!screen.moveTo(*giverUp) || !testsupport::pressPointerButton(display, 1, true) || !said("pressed"))
        return testsupport::childFailure("the press on the other program's field did not arrive");
    {
        DragMoves moves(screen.canvas());
        for (int step = 1; step <= 12; ++step)
            screen.moveTo(*giverUp + (onto - *giverUp) * step / 12);
        for (const QPoint nudge : {QPoint(1, 0), QPoint(1, 1), QPoint(0, 0)}) {
            const QPoint local = screen.canvas()->mapFromGlobal(onto + nudge);
            // A drag sends no new place while its last one is unanswered, and a pointer put where it is
            // makes no move: it goes one pixel off and back until the place is offered.
            bool offered = false;
            for (int attempt = 0; attempt < 100 && !offered; ++attempt) {
                testsupport::movePointerTo(display, onto + nudge + QPoint(0, attempt % 2));
                offered = testsupport::spinUntil([&] { return moves.offeredAt(local); }, 100);
            }
            if (!offered)
                return testsupport::childFailure("the drag from the other program never reached the box");
        }
        testsupport::pressPointerButton(display, 1, false);
    }
    if (!testsupport::spinUntil([&] { return typing->string() == QStringLiteral("hello there"); }))
        return testsupport::childFailure("the box holds \"%s\" after the drop", qPrintable(typing->string()));

    // The edit ends with one text box of what was typed, dragged and dropped.
    screen.click({250, 40});
    if (!testsupport::spinUntil([&] { return !typing->isEditing(); }))
        return testsupport::childFailure("a click outside the box did not end the edit");
    const auto box = std::dynamic_pointer_cast<RKTextObject>(document->annotationContainer()->lastObject());
    if (count() != before + 1 || !box || box->text() != QStringLiteral("hello there"))
        return testsupport::childFailure("the document holds %lld annotations, the last with \"%s\"",
                                         qint64(count()), box ? qPrintable(box->text()) : "");
    giver.closeWriteChannel();
    if (!giver.waitForFinished(10000))
        giver.kill();
    std::printf("the Edit menu and drags in and out acted on the text being typed\n");
    return 0;
}

// The other program: a field whose text is selected and may be dragged out; it says where it is, and
// when a press arrives, and ends when its input is closed.
int giveATextToDrag()
{
    QLineEdit field(QStringLiteral("there"));
    field.setDragEnabled(true);
    field.setAlignment(Qt::AlignCenter); // its middle lies on its text
    field.setGeometry(960, 300, 260, 40);
    field.show();
    if (!testsupport::spinUntil([&] { return field.windowHandle() && field.windowHandle()->isExposed(); }))
        return testsupport::childFailure("the field was never exposed");
    field.selectAll();
    PressSeen pressed(&field);
    const QPoint middle = field.mapToGlobal(field.rect().center());
    std::printf("ready %d %d\n", middle.x(), middle.y());
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&] {
        char byte;
        if (::read(0, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

const bool kGiverRegistered = testsupport::registerChildProcess(kGiver, giveATextToDrag);

const bool kChildRegistered = testsupport::registerChildProcess(QStringLiteral("text-menu-drag"),
                                                                editTheTypedTextFromTheMenuAndByDragging);

} // namespace

TEST(TextEditingProgram, TheEditMenuAndDragsInAndOutActOnTheTextBeingTyped)
{
    ASSERT_TRUE(kChildRegistered && kGiverRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("text-menu-drag"), 120000);
}
