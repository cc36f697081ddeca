/*
 * Builds the About dialog once, shows it on request and draws the program's picture in code, so
 * that no image file is needed. The constructor registers the object as the shared controller; the
 * version label stays empty until showAboutWindow fills it. The dialog has no parent, so the
 * destructor deletes it.
 */
#include "Application Controller/RKAboutController.h"

#include "Application Controller/RKApplicationInfo.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

// A rounded frame with a marked corner.
QPixmap RKAboutController::applicationPicture()
{
    QPixmap pixmap(96, 96);
    // A new pixmap has undefined content, so it is cleared before the shapes leave their corners
    // open.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 96, 170));
    painter.drawRoundedRect(QRectF(6, 6, 84, 84), 18, 18);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(20, 26, 56, 42), 5, 5);
    painter.setBrush(QColor(230, 70, 50));
    painter.drawEllipse(QRectF(56, 52, 24, 24));
    return pixmap;
}

RKAboutController::RKAboutController()
{
    g_AbtHandler = this;
    mAboutWindow = new QDialog;
    mAboutWindow->setObjectName(QStringLiteral("RKAbout"));
    mAboutWindow->setWindowTitle(QStringLiteral("About Ravik"));
    auto *layout = new QVBoxLayout(mAboutWindow);
    auto *picture = new QLabel(mAboutWindow);
    picture->setPixmap(applicationPicture());
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto *name = new QLabel(QStringLiteral("Ravik"), mAboutWindow);
    QFont font = name->font();
    // Scaled from the label's own font: 10 points become 16.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    mBundleVersionField = new QLabel(mAboutWindow);
    mBundleVersionField->setAlignment(Qt::AlignCenter);
    layout->addWidget(mBundleVersionField);
    auto *maker = new QLabel(QStringLiteral("© Brightfold"), mAboutWindow);
    maker->setAlignment(Qt::AlignCenter);
    layout->addWidget(maker);
    mAboutWindow->setMinimumWidth(280);
}

RKAboutController::~RKAboutController()
{
    // Cleared only if it still points here, so a controller made later stays registered.
    if (g_AbtHandler == this)
        g_AbtHandler = nullptr;
    delete mAboutWindow;
}

void RKAboutController::showAboutWindow()
{
    QPalette palette = mAboutWindow->palette();
    // Light in any theme: the CMYK values come to about 235, 237, 245 in RGB.
    palette.setColor(QPalette::Window, QColor::fromCmykF(0.08, 0.07, 0.04, 0.0, 1.0));
    mAboutWindow->setPalette(palette);
    mAboutWindow->setAutoFillBackground(true);
    mBundleVersionField->setText(QStringLiteral("Version ") + RKApplicationInfo::getAppversion());
    // The size must follow the new version text before the centre is computed from it.
    mAboutWindow->adjustSize();
    if (const QScreen *screen = mAboutWindow->screen())
        mAboutWindow->move(screen->availableGeometry().center() - mAboutWindow->rect().center());
    mAboutWindow->show();
    mAboutWindow->raise();
    mAboutWindow->activateWindow();
}
