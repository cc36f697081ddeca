#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

class QComboBox;
#include <QFileDialog>
class QPushButton;
class QTableWidget;
class QWidget;
class RKSettingsBinder;

// The Export Settings pane: the format documents leave in by each route, the mail client, and the
// applications documents are sent to, each with its own format.
class RKPreferenceExportController : public QObject {
    Q_OBJECT

public:
    // The mail clients by stored tag, as desktop-file ids; tag 0 is the desktop's own mail client.
    static const QStringList &mailClientDesktopIds();

    RKPreferenceExportController(RKSettingsBinder &binder, QWidget *parent);

    QWidget *exportView() const { return mExportView; }
    void initializeExportSettings();
    void updateExportUI();
    void verifyExistenceOfMailClients();
    // The send-to list: applications by desktop-file id, added in the order given.
    void addApplications(const QStringList &desktopFiles);
    void addApplication();
    void removeApplication();
    void imageFormatForSelectedApplication(qint64 format);
    // After the window was hidden with the application panel on it.
    void attachSheet();
    const QVariantList &activeApplication() const { return mActiveApplication; }
    QTableWidget *applicationList() const { return mApplicationListTableView; }
    QPushButton *removeButton() const { return mRemoveApplicationBttn; }
    QComboBox *mailClientPopUp() const { return mDefaultMailingClient; }
    QFileDialog *openPanel() const { return mPanel; }

private:
    void reloadTable(int selectRow);
    void storeList();

    RKSettingsBinder &mBinder;
    QWidget *mExportView = nullptr;
    QTableWidget *mApplicationListTableView = nullptr;
    QPushButton *mRemoveApplicationBttn = nullptr;
    QComboBox *mDefaultMailingClient = nullptr;
    QVariantList mActiveApplication;
    QPointer<QFileDialog> mPanel;
};
