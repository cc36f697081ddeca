#pragma once

// The main window's layouts, by the tags of its layout menu (the settings keep them as these numbers).
inline constexpr int kEditorWithToolsAndLibraryLayout = 45;
inline constexpr int kEditorWithToolsLayout = 46;
inline constexpr int kLibraryOnlyLayout = 47;
inline constexpr int kEditorOnlyLayout = 48;
inline constexpr int kCameraLayout = 49;
inline constexpr int kBrowserLayout = 50;
