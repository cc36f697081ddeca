// Text edited in place on the canvas: keys and input method events given to the canvas reach the text,
// which the canvas draws over the document at its zoom.
#include "EditorViewFixture.h"

#include "EditedText.h"
#include "UI/Editor/RKTextEditorView.h"

#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <functional>

// Events are sent straight to the view with sendEvent, which returns only once they are handled,
// so each result can be checked on the next line without waiting.
TEST_F(RKEditorViewTest, KeysAndInputMethodEventsOnTheCanvasEditTheTextItDrawsAtItsZoom)
{
    EditedText text(24, platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
    view->show();
    controller.setImageScaleFactor(200);
    view->resize(1200, 800);
    // A box at image (20, 40), 240 x 80, turned 10 degrees.
    view->beginTextEditing(&text, QString(), QRectF(20, 40, 240, 80), 10, false);
    // The input method is enabled on the canvas only while a text is edited: this is the first
    // half of a pair whose other half follows endTextEditing.
    EXPECT_TRUE(view->testAttribute(Qt::WA_InputMethodEnabled));
    // Key code, modifier and text agree as for a real keyboard: the capital comes with Shift, the
    // small letter without.
    for (const QString &key : {QStringLiteral("H"), QStringLiteral("i")}) {
        QKeyEvent press(QEvent::KeyPress, key == QStringLiteral("H") ? Qt::Key_H : Qt::Key_I,
                        key == QStringLiteral("H") ? Qt::ShiftModifier : Qt::NoModifier, key);
        QApplication::sendEvent(view.get(), &press);
    }
    // The "e" is only being composed. The commit that follows has an empty composition of its own,
    // so the "e" must vanish: "Hi" becomes "Hi été", with no stray letter between.
    QInputMethodEvent compose(QStringLiteral("e"), {});
    QApplication::sendEvent(view.get(), &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(" \xC3\xA9t\xC3\xA9"));
    QApplication::sendEvent(view.get(), &commit);
    EXPECT_EQ(view->textEditor()->string(), QString::fromUtf8("Hi \xC3\xA9t\xC3\xA9"));

    // The input method's caret rectangle is in widget pixels over the box at 200 %: image x 20..260 lies at
    // widget x 2 * (100 + 20) and beyond.
    const QRectF caret =
        static_cast<QWidget *>(view.get())->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // The caret stands after the typed text, so it lies strictly right of the box's left edge at
    // 240. The box's right edge is at 2 * (100 + 260) = 720, and the limit of 760 leaves a little
    // room beyond it.
    EXPECT_GT(caret.left(), 2 * 120.0);
    EXPECT_LT(caret.left(), 2 * 380.0);

    // Blue text is drawn on the canvas, inside the box's area on the widget.
    const QImage shot = view->grab().toImage();
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // The low red and green limits leave out white and grey, whose blue is high too, and
            // the paler pixels at the edges of the letters.
            if (pixel.blue() > 200 && pixel.red() < 80 && pixel.green() < 80) {
                ++blue;
                // The limits 200 and 800 are wider than the unturned box's 240 to 720, because the
                // turn of 10 degrees carries its corners outwards.
                EXPECT_GT(x, 2 * 100);
                EXPECT_LT(x, 2 * 400);
            }
        }
    // The checks in the loop run for blue pixels only and would pass on a canvas without text, so
    // a minimum number is needed as well.
    EXPECT_GT(blue, 50);
    EXPECT_EQ(view->endTextEditing(), QString::fromUtf8("Hi \xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(view->testAttribute(Qt::WA_InputMethodEnabled));
    controller.setImageScaleFactor(100);
}

TEST_F(RKEditorViewTest, WhileATextIsTypedInPlaceTheKeysOfTheMenusCommandsAreTheTexts)
{
    EditedText text(24, platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
    // Qt sends ShortcutOverride before it looks for a matching shortcut. A widget that accepts it
    // gets the key as an ordinary press, and the menu's command does not run.
    const auto overridden = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::ShortcutOverride, key, modifiers);
        // A new event counts as accepted, so without this an event nobody handled would look as if
        // the text had claimed it.
        event.ignore();
        QApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    };
    // The same key is tried before, during and after the edit, which shows that the claim depends
    // on the edit and not on the key.
    EXPECT_FALSE(overridden(Qt::Key_Delete, Qt::NoModifier));
    view->beginTextEditing(&text, QStringLiteral("Typed"), QRectF(20, 40, 240, 80), 0, false);
    for (const auto &[key, modifiers] :
         {std::pair{int(Qt::Key_Delete), Qt::KeyboardModifiers(Qt::NoModifier)},
          std::pair{int(Qt::Key_C), Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::pair{int(Qt::Key_A), Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::pair{int(Qt::Key_Z), Qt::KeyboardModifiers(Qt::ControlModifier)}})
        EXPECT_TRUE(overridden(key, modifiers)) << key;
    view->endTextEditing();
    EXPECT_FALSE(overridden(Qt::Key_Delete, Qt::NoModifier));
}

TEST_F(RKEditorViewTest, APlainTextDroppedOnTheTextBeingTypedTakesThePlaceOfItsSelectionAndNothingElseIsTaken)
{
    EditedText text(24, platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
    view->show();
    view->resize(800, 600);
    const QRectF box(20, 40, 240, 80);
    // Cases give their places in document coordinates. Drag events need widget coordinates, so a
    // point goes through the image transform and then from view to widget.
    const auto inWidget = [&](QPointF documentPoint) {
        return view->widgetPointFromView(view->imageTransform()->map(documentPoint));
    };
    // The caller owns the data returned here; the loop below puts it into a unique_ptr.
    const auto plain = [](const QString &string) {
        auto *data = new QMimeData;
        data->setText(string);
        return data;
    };
    // The file carries text beside its URL, so its refusal cannot come from a lack of text.
    const auto withFile = [] {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("/tmp/picture.png"));
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
        return data;
    };
    const struct {
        const char *what;
        QPointF at;
        std::function<QMimeData *()> data;
        Qt::DropActions offered;
        bool editing;
        bool mayDrop; // the drag is told it may drop here
        QString expected;
    } cases[] = {
        {"on the box", box.center(), [&] { return plain(QStringLiteral("there")); }, Qt::CopyAction, true,
         true, QStringLiteral("hello there")},
        {"near its edge", box.topLeft() + QPointF(2, 2), [&] { return plain(QStringLiteral("you")); },
         Qt::CopyAction | Qt::MoveAction, true, true, QStringLiteral("hello you")},
        // Offered over the whole canvas, dropped into the box only.
        {"beside the box", box.topRight() + QPointF(40, 0), [&] { return plain(QStringLiteral("there")); },
         Qt::CopyAction, true, true, QStringLiteral("hello world")},
        {"a file", box.center(), withFile, Qt::CopyAction, true, false, QStringLiteral("hello world")},
        {"only to be moved", box.center(), [&] { return plain(QStringLiteral("there")); }, Qt::MoveAction,
         true, false, QStringLiteral("hello world")},
        {"no text typed", box.center(), [&] { return plain(QStringLiteral("there")); }, Qt::CopyAction, false,
         false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.editing) {
            view->beginTextEditing(&text, QStringLiteral("hello world"), box, 0, false);
            // Start 6 and length 5 select "world". A drop of "there" gives "hello there"; the drop
            // near the box's corner also replaces the selection, wherever the pointer is.
            view->textEditor()->setSelectedRange({6, 5});
        }
        std::unique_ptr<QMimeData> data(c.data());
        const QPointF at = inWidget(c.at);
        // The order matters: Qt passes moves and drops on to the widget that accepted the enter.
        QDragEnterEvent enter(at.toPoint(), c.offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        QDragMoveEvent move(at.toPoint(), c.offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
        QDropEvent drop(at, c.offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &drop);
        // This is not the same as mayDrop: beside the box the move is accepted but the drop is
        // not. A new case with another resulting text has to be added here.
        const bool taken =
            c.expected == QStringLiteral("hello there") || c.expected == QStringLiteral("hello you");
        EXPECT_EQ(move.isAccepted(), c.mayDrop);
        EXPECT_EQ(drop.isAccepted(), taken);
        if (taken) {
            // Even where a move is offered too, the drop must report a copy, so that the source
            // keeps its text.
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        // This also runs when no text is edited: textEditor() must still give an editor, and its
        // string must be empty again after the earlier cases.
        EXPECT_EQ(view->textEditor()->string(), c.expected);
        if (c.editing)
            view->endTextEditing();
        QDragLeaveEvent leave;
        QApplication::sendEvent(view.get(), &leave);
    }
}
