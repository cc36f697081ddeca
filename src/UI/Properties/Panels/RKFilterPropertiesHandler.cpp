/*
 * Lets the user pick a picture filter from a paged matrix of previews and set its parameters. A
 * property list supplies the order, names, defaults and control descriptions, while the style
 * dictionary holds the chosen id and the current values. A choice, from the matrix or from the
 * bound effect, goes through setActiveItemId and then has the controls rebuilt; a moved control is
 * written back under the filter's id. Previews come separately from a worker, made from the active
 * document's thumbnail. mShownItem and mPreviewed record what the controls and previews were made
 * for, which decides when they are made again.
 */
#include "UI/Properties/Panels/RKFilterPropertiesHandler.h"

#include "Document/RKDocument.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKEffectsBase.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIVector.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

using Filters = RKFilterPropertiesHandler;

const QString kFilterActionId = QStringLiteral("2001");
const QString kFilterOrder = QStringLiteral("FilterOrder");
const QString kFilterEffectName = QStringLiteral("FilterEffectName");
const QString kPositionController = QStringLiteral("PositionController");
const QString kPropertyOrder = QStringLiteral("PropertyOrder");
const QString kInputCenter = QStringLiteral("inputCenter");
const QString kInputColor = QStringLiteral("inputColor");
constexpr int kFilterToolCategory = 4;

// Content that is missing or is no dictionary comes back as an empty map, so lookups in the result
// fall back to empty values.
QVariantMap resource(const QString &name, const QString &type)
{
    return platform::PropertyList::readFile(platform::Bundle::mainBundle().pathForResource(name, type))
        .toMap();
}

// "{x, y}" as a two-component vector.
QVariant vectorOfPointString(const QString &text)
{
    static const QRegularExpression point(
        QStringLiteral("^\\{\\s*([-0-9.eE]+)\\s*,\\s*([-0-9.eE]+)\\s*\\}$"));
    const QRegularExpressionMatch match = point.match(text.trimmed());
    // "{150, 75.5}" gives the vector (150, 75.5); text in any other form gives (0, 0) rather than
    // an invalid value.
    if (!match.hasMatch())
        return QVariant::fromValue(platform::CIVector(0, 0));
    return QVariant::fromValue(
        platform::CIVector(match.captured(1).toDouble(), match.captured(2).toDouble()));
}

} // namespace

RKFilterPropertiesHandler::RKFilterPropertiesHandler()
    : RKEffectPanel(QStringLiteral("RKFilterPropertiesHandler"), QStringLiteral("mFilterProperties"), {},
                    kFilterActionId)
{
    // storedStyle takes its defaults from this map, so it has to be filled before the properties
    // are first set.
    mFilterInfo = resource(QStringLiteral("FilterInfo"), QStringLiteral("plist"));
    setProperties();
}

QStringList RKFilterPropertiesHandler::filterOrder() const
{
    return mFilterInfo.value(kFilterOrder).toStringList();
}

QVariantMap RKFilterPropertiesHandler::storedStyle() const
{
    // Every filter at its defaults, and none chosen: nothing is kept between runs.
    QVariantMap style{{kFilterStateKey, QString::number(kNoFilter)},
                      {QStringLiteral("kEffectActionId"), kFilterActionId}};
    for (int id = kFilterStartMask; id <= kFilterEndMask; ++id) {
        const QString itemId = QString::number(id);
        const QVariantMap entry = mFilterInfo.value(itemId).toMap();
        QVariantMap parameters;
        if (entry.contains(kPositionController))
            parameters.insert(kPositionController, entry.value(kPositionController));
        const QStringList order = entry.value(kPropertyOrder).toStringList();
        if (order.isEmpty()) {
            // A filter without parameters gets its own id as a key with a null value, so its map
            // is not left empty.
            parameters.insert(itemId, QVariant());
        } else {
            // The order is stored with the values because bindableKeyPaths reads it from the
            // style, not from mFilterInfo.
            parameters.insert(kPropertyOrder, order);
            for (const QString &name : order) {
                const QVariant value =
                    entry.value(name).toMap().value(RKControlLayoutManager::kPropertyValue);
                // The property list writes the centre as text, so it is turned into a vector here;
                // other values are taken over as they stand.
                parameters.insert(name, name == kInputCenter ? vectorOfPointString(value.toString()) : value);
            }
        }
        style.insert(itemId, parameters);
    }
    return style;
}

void RKFilterPropertiesHandler::setProperties()
{
    RKEffectPanel::setProperties();
    // setActiveItemId compares nothing, so the reset is announced to observers even if no filter
    // was chosen before.
    setActiveItemId(kNoFilter);
    // Every control starts again from the defaults.
    mShownItem.clear();
    updateView();
}

int RKFilterPropertiesHandler::activeItemId() const
{
    return propertiesDict().value(kFilterStateKey).toInt();
}

void RKFilterPropertiesHandler::setActiveItemId(int itemId)
{
    write(kFilterStateKey, QString::number(itemId));
    // The effect follows the chosen filter under this key.
    didChangeValueForKey(kActiveItemIdKey);
}

QVariant RKFilterPropertiesHandler::valueForKey(const QString &key) const
{
    // This is the id in its stored string form; setValueForKey converts with toInt, so such a
    // value can be passed straight back.
    if (key == kActiveItemIdKey)
        return propertiesDict().value(kFilterStateKey);
    return RKEffectPanel::valueForKey(key);
}

void RKFilterPropertiesHandler::setValueForKey(const QVariant &value, const QString &key)
{
    if (key != kActiveItemIdKey) {
        RKEffectPanel::setValueForKey(value, key);
        return;
    }
    // The effect's own state (an undo, or its start): a group without a state shows no filter.
    const int itemId = value.isNull() ? kNoFilter : value.toInt();
    // Ends the round trip of a two-way binding: setActiveItemId announces the key, and a
    // counterpart that answers with the same id must not set off another announcement.
    if (itemId == activeItemId())
        return;
    setActiveItemId(itemId);
    updateView();
}

QStringList RKFilterPropertiesHandler::bindableKeyPaths() const
{
    // Starts from RKBindable's list and so skips what the panel classes in between would add. The
    // parameters follow as the dictionary name, the filter's id and the parameter's name joined by
    // dots.
    QStringList paths = RKBindable::bindableKeyPaths();
    paths << kActiveItemIdKey;
    const QVariantMap style = propertiesDict();
    for (int id = kFilterStartMask; id <= kFilterEndMask; ++id) {
        const QString itemId = QString::number(id);
        for (const QString &name : style.value(itemId).toMap().value(kPropertyOrder).toStringList())
            paths << QStringLiteral("%1.%2.%3").arg(propertyDictionaryName(), itemId, name);
    }
    return paths;
}

QWidget *RKFilterPropertiesHandler::propertiesView()
{
    // The field table handed to the base class is empty, so the view is put together by hand here,
    // once.
    if (mView)
        return mView;
    mView = new QWidget;
    mView->setObjectName(className());
    auto *layout = new QVBoxLayout(mView);
    layout->setContentsMargins(0, 0, 0, 0);
    mMatrix = new RKMatrixPageView(mView);
    mMatrix->setDatasource(this);
    mContainer = new QWidget(mView);
    mContainer->setObjectName(QStringLiteral("mPropertyContainerView"));
    auto *containerLayout = new QVBoxLayout(mContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    mFlattenButton = new QPushButton(platform::localized(QStringLiteral("Flatten_Ok")), mView);
    mFlattenButton->setObjectName(kFlattenButtonKey);
    // mView is the context object, so the connection ends when the view is destroyed.
    QObject::connect(mFlattenButton, &QPushButton::clicked, mView, [this] { flattenTheImage(); });
    layout->addWidget(mMatrix);
    layout->addWidget(mContainer);
    layout->addWidget(mFlattenButton);
    layout->addStretch();
    // Comes last because updateView takes a set mView to mean that the matrix exists too.
    updateView();
    return mView;
}

void RKFilterPropertiesHandler::updateView()
{
    if (!mView)
        return;
    const QStringList order = filterOrder();
    // Once a listed filter has a preview, it is enough to move the selection; with none, the
    // matrix refreshes itself.
    if (std::any_of(order.cbegin(), order.cend(),
                    [this](const QString &id) { return mThumbnails.contains(id); }))
        updateFilterMatrixView();
    else
        mMatrix->updateUI();
    // The controls are made anew only for another filter: a value change keeps the slider being dragged.
    if (mShownItem != QString::number(activeItemId()))
        loadPropertyViewForFilter(QString::number(activeItemId()));
}

void RKFilterPropertiesHandler::updateFilterMatrixView()
{
    // The index runs through all pages; pages count from 1, rows and columns from 0. With 12
    // places to a page in 3 columns, index 17 would be page 2, row 1, column 2. itemAt does the
    // reverse.
    const qsizetype index = filterOrder().indexOf(QString::number(activeItemId()));
    // A chosen filter the matrix does not list selects nothing.
    if (index < 0)
        mMatrix->selectPage(mMatrix->activePage(), -1, -1);
    else
        mMatrix->selectPage(int(index / RKMatrixPageView::kPageSize + 1),
                            int(index % RKMatrixPageView::kPageSize / RKMatrixPageView::kColumns),
                            int(index % RKMatrixPageView::kColumns));
    mMatrix->validateNavigationControls();
}

QVariantList RKFilterPropertiesHandler::controlDescriptions(const QString &itemId) const
{
    QVariantList descriptions;
    const QVariantMap entry = mFilterInfo.value(itemId).toMap();
    const QVariantMap current = propertiesDict().value(itemId).toMap();
    for (const QString &name : entry.value(kPropertyOrder).toStringList()) {
        QVariantMap description = entry.value(name).toMap();
        // A parameter without a control type gets no control, though its value stays in the style
        // and is bound like the others.
        if (!description.contains(RKControlLayoutManager::kControlType))
            continue;
        QVariant value = current.value(name, description.value(RKControlLayoutManager::kPropertyValue));
        // The posterize slider runs against the stored value: a stored 24 is shown as 6, and
        // valueDidModify turns 6 back into 24. The two places have to change together.
        if (itemId.toInt() == kPosterizeItem)
            value = float(30 - value.toDouble());
        description.insert(RKControlLayoutManager::kPropertyValue, value);
        description.insert(RKControlLayoutManager::kControlId, name);
        descriptions.append(description);
    }
    return descriptions;
}

void RKFilterPropertiesHandler::loadPropertyViewForFilter(const QString &itemId)
{
    if (!mContainer)
        return;
    mShownItem = itemId;
    // The old controls are deleted at once, which also takes them out of the container's layout
    // before the new ones are added.
    if (mControls) {
        mLayoutManager.clearLayoutView(mControls);
        delete mControls.data();
    }
    mControls = mLayoutManager.getViewForControlsWithInfo(
        controlDescriptions(itemId),
        [this](const QVariant &value, const QString &parameter) { valueDidModify(value, parameter); });
    // A filter without controls hides the box; the flatten button follows right under the matrix.
    mContainer->setVisible(mControls != nullptr);
    if (mControls) {
        mContainer->layout()->addWidget(mControls);
        // Controls made while the panel is disabled must start disabled, so they take the state
        // last given to validatePropertyControls.
        mControls->setEnabled(mEnabled);
    }
}

void RKFilterPropertiesHandler::valueDidModify(const QVariant &value, const QString &parameter)
{
    const int itemId = activeItemId();
    QVariant stored = value;
    // A colour is stored as it comes, since toFloat would destroy it; the other parameters are
    // stored as floats, with posterize turned round again.
    if (parameter != kInputColor)
        stored = itemId == kPosterizeItem ? float(30 - value.toDouble()) : value.toFloat();
    // The dotted key reaches into the active filter's own map, so a change leaves the values of
    // the other filters alone.
    write(QStringLiteral("%1.%2").arg(itemId).arg(parameter), stored);
}

int RKFilterPropertiesHandler::numberOfItems() const
{
    return int(filterOrder().size());
}

QString RKFilterPropertiesHandler::itemAt(int page, int row, int column) const
{
    const int index = (page - 1) * RKMatrixPageView::kPageSize + row * RKMatrixPageView::kColumns + column;
    const QStringList order = filterOrder();
    // A place outside the order yields an empty string, for which dataAtPage finds no image and
    // titleAtPage no title.
    return index >= 0 && index < order.size() ? order.at(index) : QString();
}

QImage RKFilterPropertiesHandler::dataAtPage(int page, int row, int column) const
{
    return mThumbnails.value(itemAt(page, row, column));
}

QString RKFilterPropertiesHandler::titleAtPage(int page, int row, int column) const
{
    const QString itemId = itemAt(page, row, column);
    return itemId.isEmpty() ? QString()
                            : mFilterInfo.value(itemId).toMap().value(kFilterEffectName).toString();
}

void RKFilterPropertiesHandler::matrixPageViewSelectionDidChange(RKMatrixPageView &view)
{
    const QString itemId = itemAt(view.selectedPage(), view.selectedRow(), view.selectedColumn());
    // An empty place past the last filter changes nothing.
    if (itemId.isEmpty()) {
        // Puts the selection back on the filter that is still active.
        updateFilterMatrixView();
        return;
    }
    // The id goes first because valueDidModify writes to the active filter, which has to match the
    // controls loaded next.
    setActiveItemId(itemId.toInt());
    loadPropertyViewForFilter(itemId);
}

void RKFilterPropertiesHandler::setThumbnailImageForEffects()
{
    // Done ahead of the checks below, so the matrix is refreshed even without an active document.
    if (mMatrix)
        mMatrix->updateUI();
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    if (!document)
        return;
    const QImage thumbnail = document->getThumbnail();
    const auto group = std::dynamic_pointer_cast<RKEffectsBase>(
        RKEffectRegistry::createEffect(QStringLiteral("RKFilterGroup")));
    // Leaving here keeps the earlier previews and the record of what they were made from.
    if (thumbnail.isNull() || !group)
        return;
    // Read afresh each time; the centres are the thumbnail's.
    QVariantMap parameters = resource(QStringLiteral("FilterThumbnialInfo"), QString());
    // A 120 by 80 thumbnail gives (60, 40); a fixed centre in the property list could not fit
    // thumbnails of differing sizes.
    const QVariant centre =
        QVariant::fromValue(platform::CIVector(thumbnail.width() * 0.5, thumbnail.height() * 0.5));
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        QVariantMap item = it.value().toMap();
        if (item.contains(kInputCenter)) {
            item.insert(kInputCenter, centre);
            // toMap returned a copy, so the changed item has to be put back.
            it.value() = item;
        }
    }
    parameters.insert(QStringLiteral("FilterCategoryId"), kFilterToolCategory);
    group->initWithInfo(parameters);
    // The recipes are cheap and made here; their pixels are made on a worker and shown as each is done.
    const auto previews = group->imagesWithAllEffects(platform::CIImage::imageWithQImage(thumbnail));
    RKEffectPreviewPass::Recipes recipes;
    // Going by the filter order makes the previews arrive in the order of the matrix; filters for
    // which the group returned no image are left out.
    for (const QString &itemId : filterOrder())
        if (const auto preview = previews.constFind(itemId); preview != previews.constEnd())
            recipes.append({itemId, *preview});
    mThumbnails.clear();
    mPreviewed.set(document, thumbnail);
    // The callback uses this panel directly. Destroying the pass cancels it, and a cancelled pass
    // hands on no further previews.
    mPreviewPass.start(std::move(recipes), [this](const QString &itemId, const QImage &preview) {
        previewDidFinish(itemId, preview);
    });
    if (mMatrix)
        updateFilterMatrixView();
}

void RKFilterPropertiesHandler::previewDidFinish(const QString &itemId, const QImage &preview)
{
    // A null preview clears the entry, so the place is redrawn without a picture.
    if (preview.isNull())
        mThumbnails.remove(itemId);
    else
        mThumbnails.insert(itemId, preview);
    if (mMatrix)
        mMatrix->updateItem(int(filterOrder().indexOf(itemId)));
}

void RKFilterPropertiesHandler::setBlankThumbnail()
{
    // Cancelled before the map is emptied, or a preview still on its way would later be put back
    // into it.
    mPreviewPass.cancel();
    mPreviewed.clear();
    mThumbnails.clear();
}

void RKFilterPropertiesHandler::setDeactiveImage(bool dimmed)
{
    if (mMatrix)
        mMatrix->setDeactiveState(dimmed);
}

void RKFilterPropertiesHandler::validatePropertyControls(bool enabled)
{
    // Remembered for controls that loadPropertyViewForFilter makes later.
    mEnabled = enabled;
    RKPanel::validatePropertyControls(enabled);
    if (mMatrix) {
        mMatrix->setEnabled(enabled);
        mFlattenButton->setEnabled(enabled);
    }
    if (mControls)
        mControls->setEnabled(enabled);
    // The first filter stands for the whole set, as its preview is made first: if it is missing
    // and no pass is running, the set is made. While a pass runs for the same picture, further
    // calls leave it to finish.
    const QStringList order = filterOrder();
    // The check further down calls first(), which needs a list that is not empty.
    if (order.isEmpty())
        return;
    if (!enabled) {
        // Disabling drops the previews and their record, so the next enabling makes them afresh.
        setBlankThumbnail();
        return;
    }
    // Previews of another document, or of an older picture of this one, are made again.
    if (!mPreviewed.isOf(RKEngine::sharedEngine()->getActiveDocument()) ||
        (!mThumbnails.contains(order.first()) && !mPreviewPass.isRunning()))
        setThumbnailImageForEffects();
}

void ravikRegisterRKFilterPropertiesHandler()
{
    // The registry is given a factory, so a panel is made when asked for, and its constructor has
    // already set the defaults.
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKFilterPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKFilterPropertiesHandler>());
    });
}
