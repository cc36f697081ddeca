#include "UI/Properties/Panels/RKFlattenSheet.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

QPointer<QMessageBox> &RKFlattenSheet::current()
{
    static QPointer<QMessageBox> alert;
    return alert;
}

QMessageBox *RKFlattenSheet::alert()
{
    return current();
}

void RKFlattenSheet::flattenWithQuestion(QWidget *window, const std::function<void()> &flatten,
                                         Suppression suppression)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(kShowFlattenMsg)) {
        flatten();
        return;
    }
    if (current())
        return;
    QWidget *parent = window ? window->window() : QApplication::activeWindow();
    auto *sheet = new QMessageBox(parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->setText(platform::localized(QStringLiteral("FLATTEN_IMAGE_TITLE")));
    sheet->setInformativeText(platform::localized(QStringLiteral("FLATTEN_IMAGE_MSG")));
    QPushButton *confirm =
        sheet->addButton(platform::localized(QStringLiteral("Flatten_Ok")), QMessageBox::AcceptRole);
    sheet->addButton(platform::localized(QStringLiteral("CANCEL")), QMessageBox::RejectRole);
    sheet->setDefaultButton(confirm);
    auto *box = new QCheckBox(platform::localized(QStringLiteral("DONT_SHOW_AGAIN")), sheet);
    sheet->setCheckBox(box);
    const bool atOnce = suppression == Suppression::AtOnce;
    if (atOnce)
        QObject::connect(box, &QCheckBox::toggled, sheet, [](bool checked) {
            platform::UserDefaults::standardUserDefaults().setObject(!checked, kShowFlattenMsg);
        });
    QObject::connect(sheet, &QMessageBox::finished, sheet, [sheet, confirm, box, flatten, atOnce](int) {
        if (sheet->clickedButton() != confirm)
            return;
        if (!atOnce)
            platform::UserDefaults::standardUserDefaults().setObject(!box->isChecked(), kShowFlattenMsg);
        flatten();
    });
    current() = sheet;
    sheet->open();
}
