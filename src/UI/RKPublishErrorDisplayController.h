#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <cstdint>

class QAbstractTableModel;
class QDialog;
class QLabel;
class QTableView;
class QToolButton;
class QWidget;

// A window that lists what went wrong with several items: a heading, an explanation, the number of
// problems and, behind a disclosure button, a table with one row per item. Subclasses say what the
// table's cells show; the window grows downwards to make room for the table and shrinks back.
class RKPublishErrorDisplayController : public QObject {
    Q_OBJECT

public:
    // Disclosure states of the table.
    enum DisclosureState : int64_t { kNeverShown = 0, kHiddenAgain = 1, kShown = 2 };

    explicit RKPublishErrorDisplayController(QObject *parent = nullptr);
    ~RKPublishErrorDisplayController() override;

    // The rows, kept as a copy; the table reloads when they change.
    void setErrorDetailsArray(const QVariantList &rows);
    const QVariantList &errorDetailsArray() const { return mErrorDetailsArray; }

    // The heading in bold 12 pt black, the explanation in 11 pt.
    void customizeErrorTitlestring(const QString &title);
    void customizeErrorBodyString(const QString &body);
    // The line with the number of problems ("Total problem" for one row, "Total problems" otherwise).
    void updateProblemCount();

    QDialog *errorDetailsWindow() const { return mErrorDetailsWindow; }
    QTableView *errorDetailsTableView() const { return mErrorDetailsTableView; }
    QToolButton *tableDisclosureButton() const { return mTableDisclosureButton; }
    QLabel *errorTitleView() const { return mErrorTitleView; }
    QLabel *errorBodyView() const { return mErrorBodyView; }
    QLabel *totalNumberOfProblemsString() const { return mTotalNumberOfProblemsString; }
    DisclosureState disclosureState() const { return mIsAlreadyAdded; }

    // Shows the table when it is hidden, hides it when it is shown.
    void displayErrorDetailsTableView();
    // Ends the window's modal run with the default answer.
    virtual void OK();

    // What the table shows; column identifiers are those of columnIdentifiers().
    virtual int numberOfRows() const;
    virtual QVariant objectValue(const QString &columnIdentifier, int row) const;
    virtual double heightOfRow(int row) const;
    QStringList columnIdentifiers() const;

protected:
    void loadWindow();
    void reloadTable();

    QDialog *mErrorDetailsWindow = nullptr;
    QTableView *mErrorDetailsTableView = nullptr;
    QToolButton *mTableDisclosureButton = nullptr;
    QWidget *mErrorDetailsView = nullptr;
    QLabel *mErrorTitleView = nullptr;
    QLabel *mErrorBodyView = nullptr;
    QLabel *mTotalNumberOfProblemsString = nullptr;
    QVariantList mErrorDetailsArray;

private:
    void setTableShown(bool shown);

    QAbstractTableModel *mModel = nullptr;
    DisclosureState mIsAlreadyAdded = kNeverShown;
};
