/*
 * Runs the edge effect's panel on one style dictionary: the chosen edge's id as a string under
 * kEdgeStateKey, and beside it a dictionary of values per edge, filed under that edge's id.
 * Controls are built from the registered edge kinds, and a change travels through controlChanged
 * and writeEdge into the chosen edge's dictionary. viewValues goes the other way and lifts that
 * dictionary to the top level, where the controls look for their values. The shadow window edits
 * the same dictionary through the setters near the end. Preview pictures are made from a copy of
 * the style and remembered with their document, so they can be renewed when either changes.
 */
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
const QString kEdgeGroup = QStringLiteral("RKEdgeGroup");
// Three cells to a row fit the palette's column beside their title.
const QSize kPreviewSize(46, 34);
// The values the shadow window edits, which its reset puts back to the edge's own defaults.
const QString *const kShadowValues[] = {
    &kShadowKey,     &kShadowHorizontalOffsetKey, &kShadowVerticalOffsetKey,
    &kShadowBlurkey, &kShadowOpacityKey,          &kShadowColorKey};

// Ties a side's check box to its bit in the one int kept under kEdgePositionKey. Left and top
// together are 1 + 4 = 5. The bits must stay distinct powers of two, since controlChanged flips
// them singly.
struct Side {
    const QString &key;
    int bit;
};
const Side kSides[] = {{Edges::kLeftButtonKey, 1},
                       {Edges::kRightButtonKey, 2},
                       {Edges::kTopButtonKey, 4},
                       {Edges::kBottomButtonKey, 8}};

// The edges, as each registers itself, in the order of their ids.
QList<const RKEffectItemKind *> edges()
{
    return RKEffectRegistry::itemsOf(kEdgeGroup);
}

const RKEffectItemKind *edgeWithId(int edgeId)
{
    return RKEffectRegistry::itemWithId(kEdgeGroup, edgeId);
}

// The value of the edge that the panel's control sets, if the edge keeps one.
const RKEffectItemValue *valueOf(const RKEffectItemKind *edge, const QString &control)
{
    if (edge)
        for (const RKEffectItemValue &value : edge->values)
            if (value.controlKey() == control)
                return &value;
    // Reached for a null edge as well as for one without such a value, so the result of a failed
    // id lookup can be passed straight in.
    return nullptr;
}

// The derived view value that says whether a control can be used for the chosen edge.
QString enabledKey(const QString &control)
{
    // The prefix keeps the flag from overwriting the value: "enabled.kDrawOutlineKey" says whether
    // the box can be used, "kDrawOutlineKey" whether it is ticked.
    return QStringLiteral("enabled.") + control;
}

QVariantMap edgeDefaults(const RKEffectItemKind &edge)
{
    // Filed under the value's own key, not its control's name, because this becomes the stored
    // dictionary that the effect reads.
    QVariantMap defaults;
    for (const RKEffectItemValue &value : edge.values)
        defaults.insert(value.key, value.defaultValue);
    return defaults;
}

// Each control of the panel, in its order, shows for the edges that keep the value it sets (offered: the
// control name the edges give that value; the side boxes all set the sides), within the range they give.
QList<RKPanelField> edgeFields()
{
    const QList<const RKEffectItemKind *> kinds = edges();
    const auto field = [&kinds](const QString &key, Control control, const char *title,
                                const QString &offered = {}) {
        // The name looked up among the edges' values. The Left box, for example, has its own key
        // but is shown and enabled by kEdgePositionKey, as are the other three sides.
        const QString by = offered.isEmpty() ? key : offered;
        RKPanelField row = RKPanelField::make(key, control, QString::fromLatin1(title));
        // Binding paths need the edge's id in them, so bindableKeyPaths builds them from the
        // registered values instead of from these rows.
        row.bindable = false;
        row.shownByKey = Edges::kEdgeStateKey;
        row.enabledByKey = enabledKey(by);
        for (const RKEffectItemKind *edge : kinds) {
            const RKEffectItemValue *value = valueOf(edge, by);
            if (!value || !value->shown)
                continue;
            row.shownForValues.append(edge->itemId);
            // The first edge with a real range sets the row's range and later ones leave it alone:
            // after 0 to 10 from one edge, 0 to 50 from the next changes nothing. Values whose
            // maximum isn't above their minimum give no range.
            if (value->maximum > value->minimum && row.maximum <= row.minimum) {
                row.minimum = value->minimum;
                row.maximum = value->maximum;
            }
        }
        return row;
    };
    RKPanelField cells =
        RKPanelField::make(Edges::kEdgeStateKey, Control::KindMatrix, QStringLiteral("Edge:"));
    cells.bindable = false;
    cells.columns = 3;
    cells.thumbnailCells = true;
    // The edge's id is also the button's id in the group, which propertiesView and the previews
    // use to find the cell for an edge.
    for (const RKEffectItemKind *edge : kinds)
        cells.choices.append({edge->itemId, QStringLiteral("Edge_%1").arg(edge->itemId)});
    QList<RKPanelField> fields{cells};
    fields << field(Edges::kLeftButtonKey, Control::CheckBox, "Left", Edges::kEdgePositionKey)
           << field(Edges::kRightButtonKey, Control::CheckBox, "Right", Edges::kEdgePositionKey)
           << field(Edges::kTopButtonKey, Control::CheckBox, "Top", Edges::kEdgePositionKey)
           << field(Edges::kBottomButtonKey, Control::CheckBox, "Bottom", Edges::kEdgePositionKey)
           << field(Edges::kBlurIntensityKey, Control::Slider, "Intensity:")
           << field(Edges::kEdgeIntensityKey, Control::Slider, "Intensity:")
           << field(Edges::kDrawOutlineKey, Control::CheckBox, "Outline")
           << field(Edges::kOutlineColorKey, Control::ColorWell, "Outline colour:");
    RKPanelField width = field(Edges::kOutlineWidthnKey, Control::Slider, "Outline width:");
    // The cast drops the fraction, so 3.9 reads "3 Px".
    width.valueText = [](double value) { return QString::asprintf("%d Px", int(value)); };
    RKPanelField style = field(kStrokeStyleKey, Control::PopUp, "Style:");
    style.choices = {
        {0, QStringLiteral("Solid")}, {1, QStringLiteral("Dashed")}, {2, QStringLiteral("Dotted")}};
    RKPanelField customise =
        field(Edges::kCustomiseShadowKey, Control::Button, "Customise Shadow…", kShadowKey);
    // Replaces the "enabled." flag set by the helper: the button follows the Shadow box itself and
    // can be used while the shadow is on.
    customise.enabledByKey = kShadowKey;
    fields << width << style << field(Edges::kToggleBackgroundKey, Control::CheckBox, "Background")
           << field(Edges::kBackgroundColorKey, Control::ColorWell, "Background colour:")
           << field(kShadowKey, Control::CheckBox, "Shadow") << customise << RKEffectPanel::flattenButton();
    return fields;
}

} // namespace

RKEdgesPropertiesHandler::RKEdgesPropertiesHandler()
    : RKEffectPanel(QStringLiteral("RKEdgesPropertiesHandler"), QStringLiteral("mEdgesPropertiesDict"),
                    edgeFields(), kEdgesActionId)
{
    // Runs here and not in a base constructor, where the storedStyle() override with the edges'
    // defaults would not be in effect yet.
    setProperties();
}

QWidget *RKEdgesPropertiesHandler::propertiesView()
{
    QWidget *view = RKPanel::propertiesView();
    // Each kind's cell is titled; its picture is the kind's preview on the document, once made.
    if (QButtonGroup *cells = panelView()->kindGroup(kEdgeStateKey))
        for (const RKEffectItemKind *edge : edges())
            if (auto *cell = dynamic_cast<RKButtonCellButton *>(cells->button(edge->itemId));
                cell && cell->text().isEmpty()) {
                // Cells that already have a title are passed over, so repeated calls don't set
                // them up again.
                const QString &title = edge->title;
                cell->setText(title);
                cell->setToolTip(title);
                cell->setIconSize(kPreviewSize);
                // Set before the size is worked out, because cellSizeFor takes the strip's height
                // from the cell.
                cell->setTitleStrip(cell->fontMetrics().lineSpacing());
                // The same size with and without its preview, so the panel stays put when they come.
                const QSize size = RKButtonCell::cellSizeFor(kPreviewSize, cell->titleStrip());
                // The cell is as wide as the preview needs or as its title plus 12, whichever is
                // more: a title 80 wide asks for at least 92.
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
    // An edge without values gets no entry at all. writeEdge and bindableKeyPaths both take a
    // missing dictionary to mean that there is nothing to write or follow.
    for (const RKEffectItemKind *edge : edges())
        if (!edge->values.isEmpty())
            style.insert(QString::number(edge->itemId), edgeDefaults(*edge));
    return style;
}

int RKEdgesPropertiesHandler::activeEdgeId() const
{
    // The id is stored as a string and converted here; a missing or unreadable entry gives 0,
    // which is kNoEdge.
    return propertiesDict().value(kEdgeStateKey).toInt();
}

QVariantMap RKEdgesPropertiesHandler::activeEdge() const
{
    // Empty when the chosen edge has no dictionary, so reads from it fall back to zero, false or
    // null.
    return propertiesDict().value(QString::number(activeEdgeId())).toMap();
}

QVariantMap RKEdgesPropertiesHandler::viewValues() const
{
    // Starts from the whole style and lays the chosen edge's values over it, so that a control
    // finds its value by plain key without knowing the edge.
    QVariantMap values = propertiesDict();
    const int edgeId = activeEdgeId();
    const QVariantMap edge = activeEdge();
    values.insert(edge);
    // Put in after the merge, as an int in place of the stored string, to match the int ids of the
    // cells.
    values.insert(kEdgeStateKey, edgeId);
    // Unpacks the mask into the four boxes: 5 ticks Left (1) and Top (4) and clears Right and
    // Bottom.
    const int sides = edge.value(kEdgePositionKey).toInt();
    for (const Side &side : kSides)
        values.insert(side.key, (sides & side.bit) != 0);
    // What the chosen edge lets a person use: the values it offers, some only while another is on. A
    // value set through a control of another name shows there.
    const RKEffectItemKind *kind = edgeWithId(edgeId);
    // The controls of all edges are switched off first and those of the chosen one then switched
    // on. Without this pass, a control that the chosen edge doesn't keep would have no flag.
    for (const RKEffectItemKind *other : edges())
        for (const RKEffectItemValue &value : other->values)
            values.insert(enabledKey(value.controlKey()), false);
    if (kind)
        for (const RKEffectItemValue &value : kind->values) {
            // Two conditions must hold: the value is enabled by its registration, and the value
            // named by enabledWhile, if there is one, is true in this edge. A value tied to
            // kDrawOutlineKey is thus usable only while the outline is on.
            values.insert(enabledKey(value.controlKey()),
                          value.enabled &&
                              (value.enabledWhile.isEmpty() || edge.value(value.enabledWhile).toBool()));
            if (!value.control.isEmpty())
                values.insert(value.control, edge.value(value.key));
        }
    return values;
}

QStringList RKEdgesPropertiesHandler::bindableKeyPaths() const
{
    // Paths start with the dictionary's name. The value kDrawOutlineKey of edge 5 is followed as
    // that prefix plus "5.kDrawOutlineKey", so edges sharing a key still have separate paths.
    const QString prefix = propertyDictionaryName() + QLatin1Char('.');
    QStringList paths = RKBindable::bindableKeyPaths();
    paths << prefix + kEdgeStateKey;
    const QVariantMap style = propertiesDict();
    for (const RKEffectItemKind *edge : edges()) {
        const QString itemId = QString::number(edge->itemId);
        // An edge whose dictionary is absent or empty offers no paths, since nothing lies at their
        // end.
        if (style.value(itemId).toMap().isEmpty())
            continue;
        for (const RKEffectItemValue &value : edge->values)
            if (value.bound)
                paths << prefix + itemId + QLatin1Char('.') + value.key;
    }
    return paths;
}

void RKEdgesPropertiesHandler::writeEdge(const QString &key, const QVariant &value)
{
    // No edge has no dictionary: nothing to write, and no entry "0" is made.
    const int edgeId = activeEdgeId();
    if (edgeId == kNoEdge || !propertiesDict().contains(QString::number(edgeId)))
        return;
    // The dotted path reaches one value inside the edge's dictionary and leaves the other edges'
    // values as they are.
    write(QString::number(edgeId) + QLatin1Char('.') + key, value);
}

void RKEdgesPropertiesHandler::postModification()
{
    // Callers write first and post afterwards, so a listener that reads the style on this notice
    // finds the new values.
    platform::NotificationCenter::defaultCenter().post(kEdgePropertyModification, this);
}

void RKEdgesPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    if (key == kEdgeStateKey) {
        // Stored as a string, the same form as in storedStyle. The values of the edge being left
        // stay in its own dictionary and are there when it is chosen again.
        write(kEdgeStateKey, QString::number(value.toInt()));
        postModification();
        return;
    }
    if (key == kCustomiseShadowKey) {
        RKShadowWindowController &window = RKShadowWindowController::shadowWindowController();
        // The window is shared, so it must be pointed at this panel before it is shown; its edits
        // then arrive through the shadow setters below.
        window.setCurrentPropHandler(this);
        window.showShadowWindow();
        return;
    }
    for (const Side &side : kSides)
        if (key == side.key) {
            // Flips the side's bit and ignores the value passed in: with 5 stored, a click on Top
            // gives 5 ^ 4 = 1, leaving Left alone. This relies on the box having shown the stored
            // bit, which viewValues sees to.
            writeEdge(kEdgePositionKey, activeEdge().value(kEdgePositionKey).toInt() ^ side.bit);
            return;
        }
    // The value of the chosen edge that the control sets, in the value's own type.
    const RKEffectItemValue *edgeValue = valueOf(edgeWithId(activeEdgeId()), key);
    // The other edges are asked only when the chosen one keeps no value for this control, so its
    // own key and type win where several edges share a control.
    for (const RKEffectItemKind *edge : edges())
        if (!edgeValue)
            edgeValue = valueOf(edge, key);
    // No edge claims the control, so the base panel stores it as an ordinary value.
    if (!edgeValue) {
        RKPanel::controlChanged(key, value);
        return;
    }
    // A pop-up's choice is its index; a slider's position takes the value's own type.
    const auto field = std::find_if(fields().begin(), fields().end(),
                                    [&key](const RKPanelField &row) { return row.key == key; });
    // A key without a row in the panel is treated like a colour well, which means its value is
    // written unconverted.
    const Control control = field == fields().end() ? Control::ColorWell : field->control;
    // The default's type decides how a slider's position is stored: an int default keeps it an
    // int, otherwise it becomes a float.
    const QMetaType type = edgeValue->defaultValue.metaType();
    if (control == Control::CheckBox)
        writeEdge(edgeValue->key, value.toBool());
    else if (control == Control::PopUp || (control == Control::Slider && type == QMetaType::fromType<int>()))
        writeEdge(edgeValue->key, value.toInt());
    else if (control == Control::Slider)
        writeEdge(edgeValue->key, float(value.toDouble()));
    else
        writeEdge(edgeValue->key, value);
    // Comes after the write, so listeners already see whether the shadow is on.
    if (key == kShadowKey)
        postModification();
}

void RKEdgesPropertiesHandler::setEdgeTypeToNone()
{
    write(kEdgeStateKey, QString::number(kNoEdge));
}

QVariantMap RKEdgesPropertiesHandler::shadowPropDictionary() const
{
    // The whole dictionary of the edge, not just its shadow values; with no edge chosen it is
    // empty.
    return activeEdge();
}

void RKEdgesPropertiesHandler::setShadowStyleColor(const platform::Color &color)
{
    writeEdge(kShadowColorKey, QVariant::fromValue(color));
}

void RKEdgesPropertiesHandler::setShadowHorizontalOffset(float offset)
{
    // Written before the notice goes out, as the listener needs the new offset to work with.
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
    // With no edge chosen there is no shadow to reset, and writing below would create an entry
    // "0".
    if (edgeId == kNoEdge)
        return;
    // One change of the edge's dictionary: the effect hears of the whole shadow at once.
    QVariantMap edge = activeEdge();
    if (const RKEffectItemKind *kind = edgeWithId(edgeId)) {
        const QVariantMap defaults = edgeDefaults(*kind);
        // Only shadow values that this edge has defaults for are put back. The sides, intensity
        // and outline in the copied dictionary go back unchanged.
        for (const QString *key : kShadowValues)
            if (defaults.contains(*key))
                edge.insert(*key, defaults.value(*key));
    }
    write(QString::number(edgeId), edge);
    postModification();
}

void RKEdgesPropertiesHandler::setThumbnailImageForEffects()
{
    QButtonGroup *cells = panelView() ? panelView()->kindGroup(kEdgeStateKey) : nullptr;
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    // The previews need both the cells to hold them and a document to be made from; otherwise the
    // icons stay as they are.
    if (!cells || !document)
        return;
    const QImage thumbnail = document->getThumbnail();
    const auto group = std::dynamic_pointer_cast<RKEffectsBase>(RKEffectRegistry::createEffect(kEdgeGroup));
    if (thumbnail.isNull() || !group)
        return;
    // Each kind at an intensity that shows it on a small picture.
    QVariantMap properties = propertiesDict();
    for (const RKEffectItemKind *kind : edges()) {
        // A kind without a preview intensity of its own is drawn with the values it has now.
        if (kind->previewIntensity <= 0)
            continue;
        // Works on a copy of the style, so the intensity used for the small picture never reaches
        // the person's own setting.
        QVariantMap edge = properties.value(QString::number(kind->itemId)).toMap();
        edge.insert(kEdgeIntensityKey, float(kind->previewIntensity));
        properties.insert(QString::number(kind->itemId), edge);
    }
    group->initWithInfo(properties);
    const auto previews = group->imagesWithAllEffects(platform::CIImage::imageWithQImage(thumbnail));
    for (QAbstractButton *cell : cells->buttons()) {
        const int edgeId = cells->id(cell);
        // The plain thumbnail stands in for an edge that has no entry among the previews, which
        // are looked up by the id as a string.
        QImage picture = thumbnail;
        if (const auto preview = previews.constFind(QString::number(edgeId)); preview != previews.constEnd())
            picture = platform::CIContext().createCGImage(*preview, preview->extent());
        // Scaled to fill the cell, both ways.
        cell->setIcon(QIcon(QPixmap::fromImage(
            picture.scaled(kPreviewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    }
    // Remembers what the previews were made from; validatePropertyControls compares it to decide
    // whether they are still current.
    mPreviewed.set(document, thumbnail);
}

void RKEdgesPropertiesHandler::setBlankThumbnail()
{
    if (QButtonGroup *cells = panelView() ? panelView()->kindGroup(kEdgeStateKey) : nullptr)
        for (QAbstractButton *cell : cells->buttons())
            cell->setIcon(QIcon());
    // Forgotten together with the icons, so the next enabling makes new previews.
    mPreviewed.clear();
}

void RKEdgesPropertiesHandler::validatePropertyControls(bool enabled)
{
    RKPanel::validatePropertyControls(enabled);
    QButtonGroup *cells = panelView() ? panelView()->kindGroup(kEdgeStateKey) : nullptr;
    // The view may not have been built yet, and the test further down needs a first cell to look
    // at.
    if (!cells || cells->buttons().isEmpty())
        return;
    // The first cell can speak for all of them because previews are set and cleared for the whole
    // group in one pass.
    if (!enabled)
        setBlankThumbnail();
    // Previews of another document, or of an older picture of this one, are made again.
    else if (cells->buttons().first()->icon().isNull() ||
             !mPreviewed.isOf(RKEngine::sharedEngine()->getActiveDocument()))
        setThumbnailImageForEffects();
}

void ravikRegisterRKEdgesPropertiesHandler()
{
    // Registers a maker under the class name; each call of it builds a new panel, handed out as
    // its base type.
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKEdgesPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKEdgesPropertiesHandler>());
    });
}
