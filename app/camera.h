// Moving the two cameras: smoothing towards their targets, jumps to a bar, the arrow keys, dragging,
// wheel scrolling, the splitter drag with its collapse, and the cursor and hover texts of these areas.
#pragma once

#include <cstdint>

// Approaches the targets (dt in seconds).
void SmoothCameras(float dt);
// Whether the smoothing has nothing left to do (no frame is needed for the cameras).
bool CamerasSettled();
void PanToEditorBar(int bar, bool smooth, int pane_width, int pane_height);
// Scrolls the editor just far enough that the bar's right end (or its left end) comes into view.
void ShowEditorBar(int bar);
// The editor pan that puts bar 1's left end one unit right of the drum names (or of the pane's left edge
// without them): the leftmost view, held for every way the camera moves.
float LeftmostEditorPan(int pane_width, int pane_height);
void ClampEditorPanTarget();
// The layout target that centres the strip holding the bar in the layout pane.
void CenterLayoutStripOnBar(int bar);
void CenterLayoutOnBar(int bar);
void HandleArrowKey(int key); // GLFW_KEY_LEFT ... GLFW_KEY_UP
void ToggleEditorPaneCollapsed();
// Pixel positions from the top-left.
bool IsSplitterHot(float x, float y, int w, int h);
bool IsScrollRegionHot(float x, float y, int w, int h);
void UpdateMouseCursor(float x, float y, int w, int h);
// One cursor step of a splitter drag; dy_pixels is previous y - current y (from the top).
void DragSplitter(int dy_pixels);
// The wheel and trackpad (with the time of the event for the 0.2 s step).
void HandleScroll(double dx, double dy, uint64_t now);
