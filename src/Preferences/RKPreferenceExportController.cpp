/*
 * Lays out the export settings pane, ties its combo boxes to stored defaults through the binder,
 * and keeps the list of applications to send to. mActiveApplication is the working copy of that
 * list: it is loaded from the defaults, drawn by reloadTable and written back whole by storeList.
 * Adding or removing an application changes the list, redraws the table and then stores it, while
 * a format change stores without a redraw. Row numbers must match list indexes, because edits find
 * their entry through the selected row.
 */
#include "Preferences/RKPreferenceExportController.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKSettingsBinder.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableWidget>

namespace {

// The stored value is an array of maps, one per table row, each holding the two keys below: a
// desktop id without its suffix and a format tag.
const QString kActiveApplications = QStringLiteral("ActiveApplications");
const QString kApplicationName = QStringLiteral("ApplicationName");
const QString kDefaultExportFormat = QStringLiteral("DefaultExportFormat");

// The tag kept as item data is what gets stored, so the order of the names is part of the saved
// settings: tag 3 is PDF, and inserting a name before it would change what an existing 3 means.
// The loop bound must match the number of names.
void addFormats(QComboBox *combo)
{
    const char *names[] = {"PNG", "JPEG", "TIFF", "PDF", "GIF", "BMP", "Ravik"};
    for (int tag = 0; tag < 7; ++tag)
        combo->addItem(QString::fromLatin1(names[tag]), tag);
}

} // namespace

// Indexed by the tag of the mail client combo box, so this order must match the names given in the
// constructor: tag 3 is Geary in both. Tag 0 is the default client and has no desktop file to look
// for.
const QStringList &RKPreferenceExportController::mailClientDesktopIds()
{
    static const QStringList ids = {QString(),
                                    QStringLiteral("org.gnome.Evolution"),
                                    QStringLiteral("thunderbird"),
                                    QStringLiteral("org.gnome.Geary"),
                                    QStringLiteral("org.kde.kmail2"),
                                    QStringLiteral("claws-mail"),
                                    QStringLiteral("sylpheed")};
    return ids;
}

RKPreferenceExportController::RKPreferenceExportController(RKSettingsBinder &binder, QWidget *parent)
    : QObject(parent), mBinder(binder)
{
    namespace L = RKPreferenceLayout;
    mExportView = new QWidget(parent);
    mExportView->setFixedSize(L::kPaneWidth, L::kExportPaneHeight);
    int y = 20;
    // Adds one labelled row at the current y and moves y down by 32 for the next. It captures y by
    // reference, so the calls must run in the order the rows appear.
    const auto popUp = [this, &y](const char *label, const QString &key, bool formats) {
        auto *text = new QLabel(platform::localized(QString::fromLatin1(label)), mExportView);
        text->setGeometry(20, y + 2, 170, 22);
        auto *combo = new QComboBox(mExportView);
        combo->setGeometry(200, y, 200, 24);
        if (formats)
            addFormats(combo);
        mBinder.bindComboByData(combo, key);
        y += 32;
        return std::make_pair(text, combo);
    };
    popUp("Pref_DragOutFormat", QStringLiteral("DefaultDragOutFormat"), true);
    // There is no photo library application here: the setting is kept and its row not shown.
    auto [photoLabel, photo] = popUp("Pref_PhotoFormat", QStringLiteral("DefaultIPhotoExportFormat"), true);
    photoLabel->hide();
    photo->hide();
    // Gives back the space of the hidden row: it was placed at 52 and left y at 84, so the
    // clipboard row goes to 52 and no gap shows.
    y -= 32;
    popUp("Pref_ClipboardFormat", QStringLiteral("DefaultClipboardExportFormat"), true);
    auto *mailLabel = new QLabel(platform::localized(QStringLiteral("Pref_MailClient")), mExportView);
    mailLabel->setGeometry(20, y + 2, 170, 22);
    mDefaultMailingClient = new QComboBox(mExportView);
    mDefaultMailingClient->setGeometry(200, y, 200, 24);
    const QStringList names = {platform::localized(QStringLiteral("Mail_Default_Client")),
                               QStringLiteral("Evolution"),
                               QStringLiteral("Thunderbird"),
                               QStringLiteral("Geary"),
                               QStringLiteral("KMail"),
                               QStringLiteral("Claws Mail"),
                               QStringLiteral("Sylpheed")};
    for (int tag = 0; tag < names.size(); ++tag)
        mDefaultMailingClient->addItem(names.at(tag), tag);
    mBinder.bindComboByData(mDefaultMailingClient, QStringLiteral("MailClient"));
    y += 32;
    popUp("Pref_MailFormat", QStringLiteral("DefaultMailingFormat"), true);

    auto *sendTo = new QLabel(platform::localized(QStringLiteral("Pref_SendTo")), mExportView);
    sendTo->setGeometry(20, y + 4, 300, 22);
    y += 30;
    mApplicationListTableView = new QTableWidget(0, 2, mExportView);
    mApplicationListTableView->setGeometry(20, y, 520, 160);
    // The headings are the person's words; the stored entries keep their keys.
    mApplicationListTableView->setHorizontalHeaderLabels(
        {platform::localized(QStringLiteral("Pref_SendToApplication")),
         platform::localized(QStringLiteral("Pref_SendToFormat"))});
    mApplicationListTableView->horizontalHeader()->setStretchLastSection(true);
    mApplicationListTableView->verticalHeader()->hide();
    mApplicationListTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mApplicationListTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mApplicationListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *add = new QPushButton(platform::localized(QStringLiteral("Pref_Add")), mExportView);
    add->setGeometry(20, y + 166, 100, 26);
    mRemoveApplicationBttn = new QPushButton(platform::localized(QStringLiteral("Pref_Remove")), mExportView);
    mRemoveApplicationBttn->setGeometry(126, y + 166, 100, 26);
    connect(add, &QPushButton::clicked, this, [this] { addApplication(); });
    connect(mRemoveApplicationBttn, &QPushButton::clicked, this, [this] { removeApplication(); });
    // Clients may be installed or removed while another application is in front, so the check runs
    // again each time this one becomes active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            verifyExistenceOfMailClients();
    });
    // Must come last, since it fills the table and sets the state of the remove button, both
    // created above.
    initializeExportSettings();
}

// Replaces the list in memory with the stored one, then selects the first row, or nothing when the
// list is empty.
void RKPreferenceExportController::initializeExportSettings()
{
    mBinder.fill();
    mActiveApplication = mBinder.defaults().arrayForKey(kActiveApplications);
    reloadTable(mActiveApplication.isEmpty() ? -1 : 0);
    mRemoveApplicationBttn->setEnabled(!mActiveApplication.isEmpty());
}

void RKPreferenceExportController::updateExportUI()
{
    mApplicationListTableView->setFocus(Qt::OtherFocusReason);
    verifyExistenceOfMailClients();
}

// Greys out clients whose desktop file is not found in the standard application folders. The entry
// stays in the combo box, so tags keep their places and a stored choice is still shown after its
// client is gone. The default client is always enabled.
void RKPreferenceExportController::verifyExistenceOfMailClients()
{
    auto *model = qobject_cast<QStandardItemModel *>(mDefaultMailingClient->model());
    const QStringList &ids = mailClientDesktopIds();
    for (int tag = 0; tag < ids.size() && model; ++tag) {
        const bool installed = tag == 0 || !QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                                   ids.at(tag) + QStringLiteral(".desktop"))
                                                .isEmpty();
        if (QStandardItem *item = model->item(mDefaultMailingClient->findData(tag)))
            item->setEnabled(installed);
    }
}

// Rebuilds the rows from mActiveApplication and selects selectRow; an index outside the list, such
// as -1, clears the selection. The table owns the items and combo boxes put in it and deletes the
// ones they replace.
void RKPreferenceExportController::reloadTable(int selectRow)
{
    mApplicationListTableView->setRowCount(int(mActiveApplication.size()));
    for (int row = 0; row < mActiveApplication.size(); ++row) {
        const QVariantMap entry = mActiveApplication.at(row).toMap();
        mApplicationListTableView->setItem(row, 0,
                                           new QTableWidgetItem(entry.value(kApplicationName).toString()));
        auto *format = new QComboBox;
        addFormats(format);
        // A missing format reads as 0, and an unknown tag makes findData return -1, which is
        // raised to 0; either way PNG is shown. The stored entry is left as it is.
        format->setCurrentIndex(
            std::max(0, format->findData(entry.value(kDefaultExportFormat).toLongLong())));
        // The activated signal comes only from the user's choice, so setting the index above
        // stores nothing. The captured row stays right because adding and removing both rebuild
        // the table.
        connect(format, &QComboBox::activated, this, [this, row, format](int index) {
            // Using a combo box in a cell need not select its row, and the next call changes the
            // selected entry, so the row is selected first.
            mApplicationListTableView->selectRow(row);
            imageFormatForSelectedApplication(format->itemData(index).toLongLong());
        });
        mApplicationListTableView->setCellWidget(row, 1, format);
    }
    if (selectRow >= 0 && selectRow < mActiveApplication.size()) {
        mApplicationListTableView->selectRow(selectRow);
        mApplicationListTableView->scrollToItem(mApplicationListTableView->item(selectRow, 0));
    } else {
        mApplicationListTableView->clearSelection();
    }
}

void RKPreferenceExportController::storeList()
{
    mBinder.defaults().setObject(mActiveApplication, kActiveApplications);
    mBinder.defaults().synchronize();
}

void RKPreferenceExportController::addApplication()
{
    auto *panel =
        new QFileDialog(mExportView->window(), platform::localized(QStringLiteral("Select an application")));
    // The sidebar places set below apply only to Qt's own dialog, not to a native one.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setNameFilter(QStringLiteral("*.desktop"));
    panel->setLabelText(QFileDialog::Accept, platform::localized(QStringLiteral("Select")));
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QList<QUrl> places;
    for (const QString &folder : folders)
        places.append(QUrl::fromLocalFile(folder));
    panel->setSidebarUrls(places);
    if (QFileInfo(QStringLiteral("/usr/share/applications")).isDir())
        panel->setDirectory(QStringLiteral("/usr/share/applications"));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::filesSelected, this,
            [this](const QStringList &files) { addApplications(files); });
    mPanel = panel;
    // Returns at once; the chosen files arrive later through filesSelected, and cancelling leaves
    // the list untouched.
    panel->open();
}

// Opens a new panel, so files picked in an earlier one are not carried over.
void RKPreferenceExportController::attachSheet()
{
    addApplication();
}

void RKPreferenceExportController::addApplications(const QStringList &desktopFiles)
{
    if (desktopFiles.isEmpty())
        return;
    for (const QString &file : desktopFiles) {
        QString id = QFileInfo(file).fileName();
        // The suffix is 8 characters long: org.gnome.Geary.desktop is kept as org.gnome.Geary. The
        // folder is dropped too, so only the file name identifies the application.
        if (id.endsWith(QStringLiteral(".desktop")))
            id.chop(8);
        mActiveApplication.append(QVariantMap{{kApplicationName, id}, {kDefaultExportFormat, qint64(0)}});
    }
    // Selects the last of the added applications.
    reloadTable(int(mActiveApplication.size()) - 1);
    storeList();
    mRemoveApplicationBttn->setEnabled(true);
}

void RKPreferenceExportController::removeApplication()
{
    const QModelIndexList selected = mApplicationListTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    // Checked before the removal, so a size of 1 means the list is about to become empty.
    if (mActiveApplication.size() == 1)
        mRemoveApplicationBttn->setEnabled(false);
    mActiveApplication.removeAt(row);
    // Selection moves to the row above: removing row 2 selects row 1. Removing row 0 leaves
    // nothing selected.
    reloadTable(row > 0 ? row - 1 : -1);
    storeList();
}

void RKPreferenceExportController::imageFormatForSelectedApplication(qint64 format)
{
    const QModelIndexList selected = mApplicationListTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // The map taken from the list is a copy, so the changed entry has to be put back before
    // storing. The table is not rebuilt here, which keeps the combo box alive while its own signal
    // is being handled.
    QVariantMap entry = mActiveApplication.at(selected.first().row()).toMap();
    entry.insert(kDefaultExportFormat, format);
    mActiveApplication[selected.first().row()] = entry;
    storeList();
}
