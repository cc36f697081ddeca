/*
 * Names the keys and ids that the tool list and the code must agree on. RKToolManager reads the
 * list with these keys and files each tool under its id, which is also the id its handler is
 * registered under with the action manager. Ids are compared as text, so the few int constants
 * need converting before they can serve as a key: 3001 becomes "3001".
 */
#pragma once

#include <QString>

// Keys of the tool list resource.
inline const QString kToolListResourceName = QStringLiteral("ToolList");
// The entries under this key and those under kEffects go into two separate tables, each numbering
// its palette cells from 0.
inline const QString kTools = QStringLiteral("kTools");
inline const QString kEffects = QStringLiteral("kEffects");
inline const QString kActions = QStringLiteral("kActions");
// An entry with no id is skipped when the tools are built.
inline const QString kActionID = QStringLiteral("kActionID");
// Class name of the handler. It must be known to RKEngineClassRegistry, or the entry yields no
// tool.
inline const QString kToolCreator = QStringLiteral("kToolCreator");
// Class name of the panel. It may be left out, and the panel is then taken from the creator's
// annotation kind or effect.
inline const QString kToolPropertiesHandler = QStringLiteral("kToolPropertiesHandler");
// Picture name without its extension; RKTool looks it up as a png in the main bundle.
inline const QString kToolImage = QStringLiteral("kToolImage");
// The picture of the tool's chosen cell in the palette; a tool without one has no cell there.
inline const QString kToolPressedImage = QStringLiteral("kToolPressedImage");
inline const QString kActionObject = QStringLiteral("kActionObject");

// Ids of tools, effects and actions (one id space, decimal strings).
inline constexpr int kSelectToolActionId = 3001;
inline const QString kAreaSelectionToolId = QStringLiteral("1012");
inline const QString kFilterActionId = QStringLiteral("2001");
inline const QString kAdjustActionId = QStringLiteral("2002");
inline const QString kSkewActionId = QStringLiteral("2003");
// Equal to kSkewActionId, so a lookup by id cannot tell the two names apart.
inline const QString kSkewEffectId = QStringLiteral("2003");
// The same id as a number; 2003 and "2003" have to change together.
inline constexpr int kSkewEffectActionId = 2003;
inline const QString kEdgesActionId = QStringLiteral("2004");
// Shares "2004" with kEdgesActionId.
inline const QString kEdgeToolId = QStringLiteral("2004");
inline const QString kCropToolId = QStringLiteral("2005");
inline const QString kSpotlightToolId = QStringLiteral("2006");
inline const QString kWatermarkToolId = QStringLiteral("2007");
inline const QString kToolEffectDummyActionId = QStringLiteral("3006");
inline const QString kEffectsActionId = QStringLiteral("3007");
inline const QString kToolsActionId = QStringLiteral("3008");
inline const QString kAllAnnotationsSelectionHandlerActionID = QStringLiteral("3014");
inline const QString kOrganizerActionId = QStringLiteral("3017");
inline const QString kFontChangeActionId = QStringLiteral("3018");
inline const QString kColorChangeActionId = QStringLiteral("3019");
inline const QString kFlattenActionId = QStringLiteral("3020");
// Holds an id like its neighbours, not a key of the tool list.
inline const QString kAlignActionKey = QStringLiteral("3021");
inline const QString kInvertSelectionActionId = QStringLiteral("3022");
inline const QString kRevertOriginalActionId = QStringLiteral("3023");
inline const QString kAnnotationOperationActionId = QStringLiteral("3024");
inline const QString kImportClipboardActionId = QStringLiteral("3026");
inline const QString kFontAttributesChangeActionId = QStringLiteral("3027");
// Stamps a watermark into the active picture.
inline const QString kWatermarkActionId = QStringLiteral("3028");
// The menu commands' tags for the actions that have no fixed id.
inline const QString kResizeCanvasActionId = QStringLiteral("3009");
inline const QString kResizeImageActionId = QStringLiteral("3012");
inline const QString kFlipHorizontalActionId = QStringLiteral("3013");
inline const QString kFlipVerticalActionId = QStringLiteral("3015");
inline const QString kResizeCanvasToFitActionId = QStringLiteral("3016");
// Handler ids of the layer engines.
inline const QString kCreationActionId = QStringLiteral("4001");
inline const QString kSelectionActionId = QStringLiteral("4002");
inline const QString kResizeActionId = QStringLiteral("4003");
inline const QString kDraggerActionId = QStringLiteral("4004");
inline const QString kRotateActionId = QStringLiteral("4005");
inline const QString kFullScreenCreationActionId = QStringLiteral("4006");
// Shares "4006" with kFullScreenCreationActionId, so the two handlers cannot be registered side by
// side in one table keyed by id.
inline const QString kStyleObjectActionId = QStringLiteral("4006");
inline const QString kDummyHandlerID = QStringLiteral("4007");
// Shares "4007" with kDummyHandlerID, and the same limit applies.
inline const QString kSpotlightStyleObjectActionId = QStringLiteral("4007");
inline const QString kCloseActionId = QStringLiteral("4008");
inline const QString kFollowMouseActionId = QStringLiteral("4011");
inline const QString kRelaxedFollowMouseActionId = QStringLiteral("4012");

// The tool options a palette passes with a tool choice.
inline const QString kSelectAnnotationAfterDrawing = QStringLiteral("SelectAnnotationAfterDrawing");
