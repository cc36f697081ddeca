/*
 * Offers two radio buttons for the canvas scaling and writes the choice into the print job's
 * shared print info. A click runs scaleTypeAction, which reads the checked tag and sets both
 * pagination directions alike. The summary is taken from the buttons, the pagination getters from
 * the print info.
 */
#include "UI/Editor/RKPrintPanelAcessoryController.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString summaryForTag(int tag)
{
    return tag == 0 ? QStringLiteral("Natural pagination") : QStringLiteral("Scale canvas to fit paper size");
}

} // namespace

RKPrintPanelAcessoryController::RKPrintPanelAcessoryController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintPanel"));
    // The print dialog names the page after the window title.
    setWindowTitle(kCanvasScalingSummaryName);
    mScaleTypeMatrix = new QButtonGroup(this);
    auto *layout = new QVBoxLayout(this);
    for (const int tag : {0, 1}) {
        auto *cell = new QRadioButton(summaryForTag(tag), this);
        cell->setObjectName(QStringLiteral("scaleType%1").arg(tag));
        // The tag doubles as the button's id, so checkedId gives the tag straight back.
        mScaleTypeMatrix->addButton(cell, tag);
        layout->addWidget(cell);
    }
    layout->addStretch();
    mScaleTypeMatrix->button(1)->setChecked(true);
    // idClicked comes from clicks, not from setChecked, so selectTag moves the mark without
    // writing to the print info.
    connect(mScaleTypeMatrix, &QButtonGroup::idClicked, this, [this](int) { scaleTypeAction(); });
}

void RKPrintPanelAcessoryController::setRepresentedObject(std::shared_ptr<platform::PrintInfo> printInfo)
{
    mPrintInfo = std::move(printInfo);
    selectTag(1);
}

int RKPrintPanelAcessoryController::selectedTag() const
{
    return mScaleTypeMatrix->checkedId();
}

void RKPrintPanelAcessoryController::selectTag(int tag)
{
    // A tag without a button is ignored and the present choice stays.
    if (QAbstractButton *cell = mScaleTypeMatrix->button(tag))
        cell->setChecked(true);
}

void RKPrintPanelAcessoryController::scaleTypeAction()
{
    const int tag = selectedTag();
    // Tag 0 makes both directions Automatic, tag 1 makes both Fit.
    setverticalPagination(tag == 0);
    setHorizontalPagination(tag == 0);
}

void RKPrintPanelAcessoryController::setHorizontalPagination(bool automatic)
{
    if (mPrintInfo)
        mPrintInfo->horizontalPagination =
            automatic ? platform::Pagination::Automatic : platform::Pagination::Fit;
}

void RKPrintPanelAcessoryController::setverticalPagination(bool automatic)
{
    if (mPrintInfo)
        mPrintInfo->verticalPagination =
            automatic ? platform::Pagination::Automatic : platform::Pagination::Fit;
}

int RKPrintPanelAcessoryController::horizontalPagination() const
{
    // Answers 0 while no print info is set.
    return mPrintInfo ? int(mPrintInfo->horizontalPagination) : 0;
}

int RKPrintPanelAcessoryController::verticalPagination() const
{
    return mPrintInfo ? int(mPrintInfo->verticalPagination) : 0;
}

QStringList RKPrintPanelAcessoryController::keyPathsForValuesAffectingPreview()
{
    // The names match the two pagination getters, the values that change how the pages come out.
    return {QStringLiteral("horizontalPagination"), QStringLiteral("verticalPagination")};
}

QList<QVariantMap> RKPrintPanelAcessoryController::localizedSummaryItems() const
{
    return {{{QStringLiteral("name"), kCanvasScalingSummaryName},
             {QStringLiteral("description"), summaryForTag(selectedTag())}}};
}
