#pragma once

#include <QRect>

class QWidget;

// The preferences window's fixed frames, laid out as a person sees them: the toolbar's buttons side by
// side from the left, each pane a fixed size below it. Program tests click by these too.
namespace RKPreferenceLayout {

inline constexpr int kToolButtonWidth = 110;
inline constexpr int kToolBarHeight = 64;
inline constexpr int kPaneWidth = 660;

inline constexpr int kGeneralPaneHeight = 420;
inline constexpr int kCapturingPaneHeight = 420;
inline constexpr int kRecordPaneHeight = 200;
inline constexpr int kExportPaneHeight = 380;
inline constexpr int kSharingPaneHeight = 560;
inline constexpr int kSharingPaneWidth = 830;
inline constexpr int kShortcutPaneHeight = 420;

// Takes a row out of a pane: the row hidden, the controls below it moved up by the height given, the pane
// shorter by as much.
void removeRow(QWidget *pane, QWidget *row, int height);

// Controls a person reaches by pointer, in pane coordinates.
inline constexpr int kCheckBoxHeight = 22;
inline constexpr QRect kLaunchHelperAtLoginCheckBox(20, 148, 400, kCheckBoxHeight);
inline constexpr QRect kNewLibraryButton(120, 370, 150, 28);
inline constexpr QRect kChooseLibraryButton(280, 370, 150, 28);
inline constexpr QRect kUninstallDriverButton(20, 166, 240, 28);
inline constexpr QRect kShortcutTable(20, 20, 620, 300);
inline constexpr QRect kAccountList(20, 20, 220, 470);
inline constexpr QRect kAddAccountButton(20, 500, 32, 28);
inline constexpr QRect kRemoveAccountButton(56, 500, 32, 28);
inline constexpr QRect kSharingContainer(250, 20, 570, 520);
inline constexpr int kShortcutHeaderHeight = 24;
inline constexpr int kShortcutRowHeight = 22;

// The centre of a toolbar button and of a control, in the window's client coordinates.
inline constexpr QPoint toolButtonCentre(int index)
{
    return QPoint(index * kToolButtonWidth + kToolButtonWidth / 2, kToolBarHeight / 2);
}
inline constexpr QPoint inPane(QPoint point)
{
    return QPoint(point.x(), point.y() + kToolBarHeight);
}
inline constexpr QPoint shortcutRowCentre(int row)
{
    return inPane(QPoint(kShortcutTable.x() + 120, kShortcutTable.y() + 1 + kShortcutHeaderHeight +
                                                       row * kShortcutRowHeight + kShortcutRowHeight / 2));
}

} // namespace RKPreferenceLayout
