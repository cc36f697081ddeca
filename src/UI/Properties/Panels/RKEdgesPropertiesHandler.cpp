#include "UI/Properties/Panels/RKEdgesPropertiesHandler.h"

#include "Document/RKDocument.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKEffectsBase.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIImage.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "UI/RKButtonCell.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <algorithm>

namespace {

using Control = RKPanelField::Control;
using Edges = RKEdgesPropertiesHandler;

const QString kEdgesActionId = QStringLiteral("2004");
// Derived view values: which outline controls the chosen edge lets a person use.
const QString kOutlineCheckEnabled = QStringLiteral("outlineCheckEnabled");
const QString kOutlineControlsEnabled = QStringLiteral("outlineControlsEnabled");
// Three cells to a row fit the palette's column beside their title.
const QSize kPreviewSize(46, 34);

struct Side {
    const QString &key;
    int bit;
};
const Side kSides[] = {{Edges::kLeftButtonKey, 1},
                       {Edges::kRightButtonKey, 2},
                       {Edges::kTopButtonKey, 4},
                       {Edges::kBottomButtonKey, 8}};

// The edges, as each registers itself: its cell's id and title, in the order of the ids.
QList<std::pair<int, QString>> edgeKinds()
{
    QList<std::pair<int, QString>> kinds;
    for (const RKEffectItemKind *edge : RKEffectRegistry::itemsOf(QStringLiteral("RKEdgeGroup")))
        kinds.append({edge->itemId, edge->title});
    return kinds;
}

QVariant black()
{
    return QVariant::fromValue(platform::Color::colorWithCalibratedRed(0, 0, 0, 1));
}

QVariantMap shadowDefaults()
{
    return {{kShadowKey, true},     {kShadowHorizontalOffsetKey, 2.0f}, {kShadowVerticalOffsetKey, -2.0f},
            {kShadowBlurkey, 3.0f}, {kShadowOpacityKey, 0.6f},          {kShadowColorKey, black()}};
}

QVariantMap edgeDefaults(int edgeId)
{
    QVariantMap edge{{Edges::kEdgePositionKey, 15},
                     {Edges::kDrawOutlineKey, true},
                     {Edges::kOutlineColorKey, black()},
                     {Edges::kOutlineWidthnKey, 2}};
    if (edgeId == Edges::kOutlineEdge) {
        edge.insert(kStrokeStyleKey, 0.0f);
    } else {
        edge.insert(Edges::kEdgeIntensityKey, 1.0f);
        edge.insert(Edges::kToggleBackgroundKey, false);
        edge.insert(Edges::kBackgroundColorKey, black());
    }
    edge.insert(shadowDefaults());
    return edge;
}

QList<RKPanelField> edgeFields()
{
    const auto field = [](const QString &key, Control control, const char *title, QList<int> edges) {
        RKPanelField row = RKPanelField::make(key, control, QString::fromLatin1(title));
        row.bindable = false;
        row.shownByKey = Edges::kEdgeStateKey;
        row.shownForValues = std::move(edges);
        return row;
    };
    const QList<int> all{1, 2, 3, 4, 5}, strokes{1, 2, 3, 4}, waves{2, 3, 4};
    RKPanelField kinds =
        RKPanelField::make(Edges::kEdgeStateKey, Control::KindMatrix, QStringLiteral("Edge:"));
    kinds.bindable = false;
    kinds.columns = 3;
    kinds.thumbnailCells = true;
    for (const auto &[id, title] : edgeKinds())
        kinds.choices.append({id, QStringLiteral("Edge_%1").arg(id)});
    QList<RKPanelField> fields{kinds};
    fields << field(Edges::kLeftButtonKey, Control::CheckBox, "Left", all)
           << field(Edges::kRightButtonKey, Control::CheckBox, "Right", all)
           << field(Edges::kTopButtonKey, Control::CheckBox, "Top", all)
           << field(Edges::kBottomButtonKey, Control::CheckBox, "Bottom", all);
    RKPanelField blur = field(Edges::kBlurIntensityKey, Control::Slider, "Intensity:", {Edges::kBlurEdge});
    blur.minimum = 1;
    blur.maximum = 9;
    RKPanelField intensity = field(Edges::kEdgeIntensityKey, Control::Slider, "Intensity:", waves);
    intensity.minimum = 1;
    intensity.maximum = 20;
    RKPanelField outline = field(Edges::kDrawOutlineKey, Control::CheckBox, "Outline", strokes);
    outline.enabledByKey = kOutlineCheckEnabled;
    RKPanelField outlineColor = field(Edges::kOutlineColorKey, Control::ColorWell, "Outline colour:", all);
    outlineColor.enabledByKey = kOutlineControlsEnabled;
    RKPanelField width = field(Edges::kOutlineWidthnKey, Control::Slider, "Outline width:", all);
    width.minimum = 1;
    width.maximum = 20;
    width.enabledByKey = kOutlineControlsEnabled;
    width.valueText = [](double value) { return QString::asprintf("%d Px", int(value)); };
    RKPanelField style = field(kStrokeStyleKey, Control::PopUp, "Style:", {Edges::kOutlineEdge});
    style.choices = {
        {0, QStringLiteral("Solid")}, {1, QStringLiteral("Dashed")}, {2, QStringLiteral("Dotted")}};
    RKPanelField background = field(Edges::kToggleBackgroundKey, Control::CheckBox, "Background", strokes);
    RKPanelField backgroundColor =
        field(Edges::kBackgroundColorKey, Control::ColorWell, "Background colour:", strokes);
    backgroundColor.enabledByKey = Edges::kToggleBackgroundKey;
    RKPanelField shadow = field(kShadowKey, Control::CheckBox, "Shadow", all);
    RKPanelField customise = field(Edges::kCustomiseShadowKey, Control::Button, "Customise Shadow…", all);
    customise.enabledByKey = kShadowKey;
    fields << blur << intensity << outline << outlineColor << width << style << background << backgroundColor
           << shadow << customise << RKEffectPanel::flattenButton();
    return fields;
}

} // namespace

RKEdgesPropertiesHandler::RKEdgesPropertiesHandler()
    : RKEffectPanel(QStringLiteral("RKEdgesPropertiesHandler"), QStringLiteral("mEdgesPropertiesDict"),
                    edgeFields(), kEdgesActionId)
{
    setProperties();
}

QWidget *RKEdgesPropertiesHandler::propertiesView()
{
    QWidget *view = RKPanel::propertiesView();
    // Each kind's cell is titled; its picture is the kind's preview on the document, once made.
    if (QButtonGroup *cells = panelView()->kindGroup(kEdgeStateKey))
        for (const auto &[id, title] : edgeKinds())
            if (auto *cell = dynamic_cast<RKButtonCellButton *>(cells->button(id));
                cell && cell->text().isEmpty()) {
                cell->setText(title);
                cell->setToolTip(title);
                cell->setIconSize(kPreviewSize);
                cell->setTitleStrip(cell->fontMetrics().lineSpacing());
                // The same size with and without its preview, so the panel stays put when they come.
                const QSize size = RKButtonCell::cellSizeFor(kPreviewSize, cell->titleStrip());
                cell->setFixedSize(std::max(size.width(), cell->fontMetrics().horizontalAdvance(title) + 12),
                                   size.height());
            }
    return view;
}

QVariantMap RKEdgesPropertiesHandler::storedStyle() const
{
    // No edge, every kind at its defaults: nothing is kept between runs.
    QVariantMap style{{kEdgeStateKey, QString::number(kNoEdge)},
                      {QStringLiteral("kEffectActionId"), kEdgesActionId}};
    for (int id = 1; id <= kOutlineEdge; ++id)
        style.insert(QString::number(id), edgeDefaults(id));
    return style;
}

int RKEdgesPropertiesHandler::activeEdgeId() const
{
    return propertiesDict().value(kEdgeStateKey).toInt();
}

QVariantMap RKEdgesPropertiesHandler::activeEdge() const
{
    return propertiesDict().value(QString::number(activeEdgeId())).toMap();
}

QVariantMap RKEdgesPropertiesHandler::viewValues() const
{
    QVariantMap values = propertiesDict();
    const int edgeId = activeEdgeId();
    const QVariantMap edge = activeEdge();
    values.insert(edge);
    values.insert(kEdgeStateKey, edgeId);
    const int sides = edge.value(kEdgePositionKey).toInt();
    for (const Side &side : kSides)
        values.insert(side.key, (sides & side.bit) != 0);
    values.insert(kBlurIntensityKey, edge.value(kEdgeIntensityKey));
    // The blurred edge has no outline; the outline edge is nothing but one.
    values.insert(kOutlineCheckEnabled, edgeId != kBlurEdge);
    values.insert(kOutlineControlsEnabled,
                  edgeId == kOutlineEdge || (edgeId != kBlurEdge && edge.value(kDrawOutlineKey).toBool()));
    return values;
}

QStringList RKEdgesPropertiesHandler::bindableKeyPaths() const
{
    const QString prefix = propertyDictionaryName() + QLatin1Char('.');
    QStringList paths = RKBindable::bindableKeyPaths();
    paths << prefix + kEdgeStateKey;
    const QVariantMap style = propertiesDict();
    for (int id = 1; id <= kOutlineEdge; ++id) {
        const QString itemId = QString::number(id);
        if (style.value(itemId).toMap().isEmpty())
            continue;
        QStringList keys;
        if (id != kOutlineEdge)
            keys << kEdgeIntensityKey;
        keys << kEdgePositionKey << kShadowKey << kShadowHorizontalOffsetKey << kShadowVerticalOffsetKey
             << kShadowOpacityKey << kShadowColorKey << kShadowBlurkey;
        if (id != kBlurEdge)
            keys << kOutlineWidthnKey << kOutlineColorKey;
        if (id != kBlurEdge && id != kOutlineEdge)
            keys << kDrawOutlineKey;
        if (id == kOutlineEdge)
            keys << kStrokeStyleKey;
        for (const QString &key : keys)
            paths << prefix + itemId + QLatin1Char('.') + key;
    }
    return paths;
}

void RKEdgesPropertiesHandler::writeEdge(const QString &key, const QVariant &value)
{
    // No edge has no dictionary: nothing to write, and no entry "0" is made.
    const int edgeId = activeEdgeId();
    if (edgeId == kNoEdge || !propertiesDict().contains(QString::number(edgeId)))
        return;
    write(QString::number(edgeId) + QLatin1Char('.') + key, value);
}

void RKEdgesPropertiesHandler::postModification()
{
    platform::NotificationCenter::defaultCenter().post(kEdgePropertyModification, this);
}

void RKEdgesPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    if (key == kEdgeStateKey) {
        write(kEdgeStateKey, QString::number(value.toInt()));
        postModification();
        return;
    }
    if (key == kCustomiseShadowKey) {
        RKShadowWindowController &window = RKShadowWindowController::shadowWindowController();
        window.setCurrentPropHandler(this);
        window.showShadowWindow();
        return;
    }
    for (const Side &side : kSides)
        if (key == side.key) {
            writeEdge(kEdgePositionKey, activeEdge().value(kEdgePositionKey).toInt() ^ side.bit);
            return;
        }
    if (key == kBlurIntensityKey || key == kEdgeIntensityKey) {
        writeEdge(kEdgeIntensityKey, float(value.toDouble()));
    } else if (key == kOutlineWidthnKey || key == kStrokeStyleKey) {
        writeEdge(key, value.toInt());
    } else if (key == kDrawOutlineKey || key == kToggleBackgroundKey || key == kShadowKey) {
        writeEdge(key, value.toBool());
        if (key == kShadowKey)
            postModification();
    } else if (key == kOutlineColorKey || key == kBackgroundColorKey) {
        writeEdge(key, value);
    } else {
        RKPanel::controlChanged(key, value);
    }
}

void RKEdgesPropertiesHandler::setEdgeTypeToNone()
{
    write(kEdgeStateKey, QString::number(kNoEdge));
}

QVariantMap RKEdgesPropertiesHandler::shadowPropDictionary() const
{
    return activeEdge();
}

void RKEdgesPropertiesHandler::setShadowStyleColor(const platform::Color &color)
{
    writeEdge(kShadowColorKey, QVariant::fromValue(color));
}

void RKEdgesPropertiesHandler::setShadowHorizontalOffset(float offset)
{
    writeEdge(kShadowHorizontalOffsetKey, offset);
    postModification();
}

void RKEdgesPropertiesHandler::setShadowVericalOffset(float offset)
{
    writeEdge(kShadowVerticalOffsetKey, offset);
    postModification();
}

void RKEdgesPropertiesHandler::setShadowOpacity(float opacity)
{
    writeEdge(kShadowOpacityKey, opacity);
}

void RKEdgesPropertiesHandler::setShadowBlur(float blur)
{
    writeEdge(kShadowBlurkey, blur);
}

void RKEdgesPropertiesHandler::setShadowProperties()
{
    const int edgeId = activeEdgeId();
    if (edgeId == kNoEdge)
        return;
    // One change of the edge's dictionary: the effect hears of the whole shadow at once.
    QVariantMap edge = activeEdge();
    edge.insert(shadowDefaults());
    write(QString::number(edgeId), edge);
    postModification();
}

void RKEdgesPropertiesHandler::setThumbnailImageForEffects()
{
    QButtonGroup *cells = panelView() ? panelView()->kindGroup(kEdgeStateKey) : nullptr;
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    if (!cells || !document)
        return;
    const QImage thumbnail = document->getThumbnail();
    const auto group = std::dynamic_pointer_cast<RKEffectsBase>(
        RKEffectRegistry::createEffect(QStringLiteral("RKEdgeGroup")));
    if (thumbnail.isNull() || !group)
        return;
    // Each kind at an intensity that shows it on a small picture.
    QVariantMap properties = propertiesDict();
    for (const RKEffectItemKind *kind : RKEffectRegistry::itemsOf(QStringLiteral("RKEdgeGroup"))) {
        if (kind->previewIntensity <= 0)
            continue;
        QVariantMap edge = properties.value(QString::number(kind->itemId)).toMap();
        edge.insert(kEdgeIntensityKey, float(kind->previewIntensity));
        properties.insert(QString::number(kind->itemId), edge);
    }
    group->initWithInfo(properties);
    const auto previews = group->imagesWithAllEffects(platform::CIImage::imageWithQImage(thumbnail));
    for (QAbstractButton *cell : cells->buttons()) {
        const int edgeId = cells->id(cell);
        QImage picture = thumbnail;
        if (const auto preview = previews.constFind(QString::number(edgeId)); preview != previews.constEnd())
            picture = platform::CIContext().createCGImage(*preview, preview->extent());
        // Scaled to fill the cell, both ways.
        cell->setIcon(QIcon(QPixmap::fromImage(
            picture.scaled(kPreviewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    }
    mPreviewed.set(document, thumbnail);
}

void RKEdgesPropertiesHandler::setBlankThumbnail()
{
    if (QButtonGroup *cells = panelView() ? panelView()->kindGroup(kEdgeStateKey) : nullptr)
        for (QAbstractButton *cell : cells->buttons())
            cell->setIcon(QIcon());
    mPreviewed.clear();
}

void RKEdgesPropertiesHandler::validatePropertyControls(bool enabled)
{
    RKPanel::validatePropertyControls(enabled);
    QButtonGroup *cells = panelView() ? panelView()->kindGroup(kEdgeStateKey) : nullptr;
    if (!cells || cells->buttons().isEmpty())
        return;
    if (!enabled)
        setBlankThumbnail();
    // Previews of another document, or of an older picture of this one, are made again.
    else if (cells->buttons().first()->icon().isNull() ||
             !mPreviewed.isOf(RKEngine::sharedEngine()->getActiveDocument()))
        setThumbnailImageForEffects();
}

void ravikRegisterRKEdgesPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKEdgesPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKEdgesPropertiesHandler>());
    });
}
