// The selection rectangle dragged over the editor grid: it follows the mouse, and the editor scrolls while
// the mouse is near the pane's left or right edge.
#include "app/selection_drag.h"

#include "app/camera.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/views.h"
#include "engrave/codes.h"
#include "engrave/pane_geometry.h"
#include "score/redraw.h"

#include <algorithm>

namespace {

// Where the drag started, in editor world coordinates (set by the press).
struct DragStart {
    float x = 0, y = 0;
} drag_start;

float WorldXOfFraction(float fx)
{
    const float a = PaneAspect(shell.window_width, shell.window_height);
    return (camera.epan_x - camera.ezoom / 2) * a + fx * camera.ezoom * a;
}

float WorldYOfFraction(float fy)
{
    return (camera.epan_y + camera.ezoom / 2) - camera.ezoom * fy;
}

} // namespace

void StartSelectionDrag(float press_x, float press_y)
{
    mouse.drag = DragMode::Selection;
    drag_start.x = WorldXOfFraction(PaneFraction(press_x / static_cast<float>(shell.window_width), shell.window_width));
    drag_start.y = WorldYOfFraction(press_y / static_cast<float>(shell.window_height));
}

void UpdateSelectionDrag()
{
    if (mouse.drag != DragMode::Selection) return;
    const float fx = PaneFraction(mouse.x, shell.window_width);
    const float x = WorldXOfFraction(fx), y = WorldYOfFraction(mouse.y);
    codes.SetSelectionBox(
        std::min(drag_start.x, x), std::max(drag_start.x, x), std::min(-drag_start.y, -y), std::max(-drag_start.y, -y));
    if (fx <= 0.025f)
        camera.target_epan_x -= 0.64f;
    else if (fx <= 0.05f)
        camera.target_epan_x -= 0.32f;
    else if (fx >= 0.975f)
        camera.target_epan_x += 0.64f;
    else if (fx >= 0.95f)
        camera.target_epan_x += 0.32f;
    ClampEditorPanTarget();
    RequestRedraw(kEditorPane);
}
