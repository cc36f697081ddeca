/*
 * Builds one dialog that can be shown again for later offers. showOffer() fills in the texts and
 * opens it, and the buttons, or closing the dialog, lead to choose(), which hides it and sends a
 * single chosen signal per showing. The button for what is new only sends its own signal and
 * leaves the offer open.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateAvailableWindow.h"

#include "Platform/Foundation/Localization.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString L(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

RKUpdateAvailableWindow::RKUpdateAvailableWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RKAppUpdate"));
    setWindowTitle(L("Update_Available_Window_Title"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    mTitle = new QLabel(this);
    QFont bold = mTitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    mTitle->setFont(bold);
    mMessage = new QLabel(this);
    mMessage->setWordWrap(true);
    mReleaseNotesView = new QTextEdit(this);
    mReleaseNotesView->setReadOnly(true);
    mReleaseNotesView->setAcceptRichText(false);
    mReleaseNotesView->setMinimumSize(440, 200);

    auto *whatsNew = new QPushButton(L("Update_WhatsNew_Button"), this);
    auto *skip = new QPushButton(L("Update_Skip_Button"), this);
    auto *later = new QPushButton(L("Update_RemindLater_Button"), this);
    mUpdate = new QPushButton(L("Update_Install_Button"), this);
    // As the default button it answers to Return.
    mUpdate->setDefault(true);
    connect(whatsNew, &QPushButton::clicked, this, &RKUpdateAvailableWindow::whatsNewClicked);
    connect(skip, &QPushButton::clicked, this, [this] { choose(Choice::kSkip); });
    connect(later, &QPushButton::clicked, this, [this] { choose(Choice::kRemindLater); });
    connect(mUpdate, &QPushButton::clicked, this, [this] { choose(Choice::kUpdate); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(whatsNew);
    buttons->addStretch();
    buttons->addWidget(skip);
    buttons->addWidget(later);
    buttons->addWidget(mUpdate);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mTitle);
    layout->addWidget(mMessage);
    layout->addWidget(mReleaseNotesView, 1);
    layout->addLayout(buttons);
}

void RKUpdateAvailableWindow::showOffer(const QString &version, const QString &message,
                                        const QString &notesTitle, const QString &notes, bool canInstall)
{
    // Opens a new round: without this reset choose() would ignore the buttons after the first
    // offer.
    mChosen = false;
    mTitle->setText(L("Update_Available_Title").arg(version));
    mMessage->setText(message);
    mMessage->setVisible(!message.isEmpty());
    // Set again for each offer, as the same dialog may show one release that can be installed and
    // another that cannot.
    mUpdate->setText(canInstall ? L("Update_Install_Button") : L("Update_Download_Page_Button"));
    // The heading in bold, then the notes, both grey; network text is never read as rich text.
    if (!notesTitle.isEmpty() && !notes.isEmpty()) {
        mReleaseNotesView->clear();
        QTextCursor cursor(mReleaseNotesView->document());
        QTextCharFormat format;
        format.setForeground(QColor::fromRgbF(0.5882, 0.5882, 0.5882, 1.0));
        format.setFontPointSize(12);
        format.setFontWeight(QFont::Bold);
        cursor.insertText(notesTitle, format);
        // The same format goes on for the notes with just the weight changed, so colour and size
        // match the heading.
        format.setFontWeight(QFont::Normal);
        cursor.insertText(QStringLiteral("\n") + notes, format);
        // Scrolls back to the heading, whatever the length of the notes.
        mReleaseNotesView->moveCursor(QTextCursor::Start);
    }
    adjustSize();
    show();
    raise();
    activateWindow();
}

// Escape and the close button of a QDialog both end up here. The base method is not called, so
// QDialog's own rejected and finished signals stay out and chosen is what receivers hear.
void RKUpdateAvailableWindow::reject()
{
    choose(Choice::kNone);
}

void RKUpdateAvailableWindow::choose(Choice choice)
{
    if (mChosen)
        return;
    // Set before the signal goes out, so a second choice made while the receiver is still at work
    // is dropped. Hiding first means the receiver can open other windows without this one in the
    // way.
    mChosen = true;
    hide();
    emit chosen(choice);
}
