#include "UI/RKTextField.h"

#include <QFontDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>

const QColor RKTextField::kFrameColour = QColor::fromRgbF(0.51f, 0.51f, 0.51f, 1.0f);

namespace {

// One font chooser for every field of the process, as one font panel serves a whole program.
QPointer<QFontDialog> &sharedFontPanel()
{
    static QPointer<QFontDialog> panel;
    return panel;
}

// A weight one step lighter on the 100 … 900 scale.
int lighter(int weight)
{
    return std::max(int(QFont::Thin), weight - 100);
}

bool isBold(const QFont &font)
{
    return font.weight() >= QFont::Bold;
}

} // namespace

RKTextField::RKTextField(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setFrameShape(QFrame::NoFrame);
}

void RKTextField::setString(const QString &string)
{
    // A new text storage: nothing of the old formatting stays, not even for what is typed next.
    document()->clear();
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(string);
}

QString RKTextField::string() const
{
    return toPlainText();
}

void RKTextField::setTrait(int32_t trait)
{
    // The font at the selection's start decides, and the result goes on the whole selection.
    QFont font = formatOfSelectionOrTyping().font();
    const bool bold = isBold(font);
    const bool italic = font.italic();
    const bool has = trait == kBoldTrait ? bold : italic;
    if (has) {
        if (font.weight() > QFont::Normal)
            font.setWeight(QFont::Weight(lighter(font.weight())));
        if (trait == kBoldTrait)
            font.setWeight(QFont::Normal);
        else
            font.setItalic(false);
        // Bold italic keeps the trait that was not asked to go.
        if (bold && italic) {
            if (trait == kBoldTrait)
                font.setItalic(true);
            else
                font.setWeight(QFont::Bold);
        }
    } else if (trait == kBoldTrait) {
        font.setWeight(QFont::Bold);
    } else {
        font.setItalic(true);
    }
    QTextCharFormat change;
    change.setFontFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
    change.setFontPointSize(font.pointSizeF());
    change.setFontWeight(font.weight());
    change.setFontItalic(font.italic());
    mergeCurrentCharFormat(change);
}

QTextCharFormat RKTextField::formatOfSelectionOrTyping() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return currentCharFormat();
    // A cursor's format is that of the character before it: one past the start is the first selected one.
    QTextCursor start(document());
    start.setPosition(cursor.selectionStart() + 1);
    return start.charFormat();
}

void RKTextField::showOrHideFontPanel()
{
    QPointer<QFontDialog> &panel = sharedFontPanel();
    if (panel && panel->isVisible()) {
        panel->hide();
        return;
    }
    if (!panel) {
        panel = new QFontDialog(window());
        panel->setOption(QFontDialog::NoButtons);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // The chooser sets the font of the field that showed it last.
    QObject::disconnect(panel, &QFontDialog::currentFontChanged, nullptr, nullptr);
    connect(panel, &QFontDialog::currentFontChanged, this, [this](const QFont &chosen) {
        QTextCharFormat change;
        change.setFont(chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
        mergeCurrentCharFormat(change);
    });
    panel->setCurrentFont(currentCharFormat().font());
    panel->show();
    panel->raise();
    mFontPanel = panel;
}

void RKTextField::setBorder(bool border)
{
    mShouldSetBorder = border;
    viewport()->update();
}

void RKTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        document()->undo();
        if (mFinishEditing)
            mFinishEditing();
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // These keys are ours alone: the text editor would type a tab for Ctrl+I.
        switch (event->key()) {
        case Qt::Key_B:
            setTrait(kBoldTrait);
            return;
        case Qt::Key_I:
            setTrait(kItalicTrait);
            return;
        case Qt::Key_U: {
            QTextCharFormat change;
            change.setFontUnderline(!formatOfSelectionOrTyping().fontUnderline());
            mergeCurrentCharFormat(change);
            return;
        }
        case Qt::Key_T:
            showOrHideFontPanel();
            return;
        default:
            break;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void RKTextField::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // The frame is drawn whatever the border setting says.
    QPainter painter(viewport());
    painter.setPen(QPen(kFrameColour, 1.0));
    painter.drawRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
