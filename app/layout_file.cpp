// Reading and writing layout.ini.
#include "app/layout_file.h"
#include "engrave/pane_geometry.h"

#include "app/camera.h"
#include "app/practice_dialog.h"
#include "app/shell.h"
#include "app/views.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/ini_file.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>

// Saves and restores layout.ini: window position and size, the splitter fraction and collapsed
// state, three interface options, and the practice settings. LayoutText writes them in one
// [Layout] section followed by the practice text; Read applies an IniFile's values over the
// current state, so keys absent from the file keep their values. LoadLayout reads the file and
// LoadLayoutFromText reads a string, and both go through Read. DoRestoreLayout reloads the file
// and then applies the window place and size and resets both panes' views.
bool layout_ini_exists;

namespace {

bool Read(IniFile& ini)
{
    // Starting from the current values is what lets a missing key keep its value.
    int x = shell.window_x, y = shell.window_y, w = shell.window_width, h = shell.window_height,
        rate = shell.max_frame_rate;
    ini.GetInt("Layout", "WindowX", x);
    ini.GetInt("Layout", "WindowY", y);
    ini.GetInt("Layout", "WindowWidth", w);
    ini.GetInt("Layout", "WindowHeight", h);
    // Values from the file are clamped: positions to ±20000, the width to at least 320 and the
    // height to at least 240.
    shell.window_x = std::clamp(x, -20000, 20000);
    shell.window_y = std::clamp(y, -20000, 20000);
    shell.window_width = std::clamp(w, 320, 16384);
    shell.window_height = std::clamp(h, 240, 16384);
    float fraction = splitter.frac;
    // The fraction is applied only when the key is present, clamped to 0 to 1.
    if (ini.GetFloat("Layout", "SplitterFraction", fraction)) splitter.frac = std::clamp(fraction, 0.0f, 1.0f);
    bool collapsed = false;
    ini.GetBool("Layout", "EditorPaneCollapsed", collapsed);
    ini.GetBool("Layout", "AllowEscToExit", shell.allow_esc_to_exit);
    ini.GetBool("Layout", "AllowLayoutPanLock", shell.allow_layout_pan_lock);
    if (ini.GetInt("Layout", "MaximumFrameRate", rate)) shell.max_frame_rate = std::clamp(rate, 0, 1000);
    ReadPractice(ini);
    // To collapse, the flag is forced false so the toggle collapses; saved_frac is then set to the
    // file's fraction, the one the pane reopens to.
    if (collapsed) {
        splitter.saved_frac = splitter.frac;
        splitter.editor_pane_collapsed = false;
        ToggleEditorPaneCollapsed();
        splitter.saved_frac = fraction;
    }
    // Read never fails; a false result comes only from a missing file in LoadLayout.
    return true;
}

} // namespace

std::string LayoutText()
{
    char text[512];
    // While collapsed, the fraction to return to is written, so a reload reopens the pane at its
    // old size. The text is cut at 512 characters.
    std::snprintf(text, sizeof text,
        "[Layout]\nWindowX = %d\nWindowY = %d\nWindowWidth = %d\nWindowHeight = %d\nSplitterFraction = %g\n"
        "EditorPaneCollapsed = %s\nAllowEscToExit = %s\nAllowLayoutPanLock = %s\nMaximumFrameRate = %d",
        shell.window_x, shell.window_y, shell.window_width, shell.window_height,
        static_cast<double>(splitter.editor_pane_collapsed ? splitter.saved_frac : splitter.frac),
        splitter.editor_pane_collapsed ? "Yes" : "No", shell.allow_esc_to_exit ? "Yes" : "No",
        shell.allow_layout_pan_lock ? "Yes" : "No", shell.max_frame_rate);
    // The practice settings follow after a blank line.
    return std::string(text) + "\n\n" + PracticeText();
}

bool LoadLayout()
{
    IniFile ini;
    if (!ini.Init(MacGetLudraPath("layout.ini", false).c_str())) {
        layout_ini_exists = false;
        return false;
    }
    layout_ini_exists = true;
    return Read(ini);
}

bool LoadLayoutFromText(const std::string& text)
{
    IniFile ini;
    ini.InitFromText(text);
    return Read(ini);
}

void DoSaveLayout()
{
    const std::string text = LayoutText();
    // layout_ini_exists is set only when the write succeeds.
    if (WriteFileReplacing(MacGetLudraPath("layout.ini", true).c_str(), text.data(), text.size(), nullptr))
        layout_ini_exists = true;
}

void DoRestoreLayout()
{
    // Without the file, or with no window yet, nothing is applied to the window.
    if (!LoadLayout() || !shell.window) return;
    glfwSetWindowPos(shell.window, shell.window_x, shell.window_y);
    int w = 0, h = 0;
    glfwGetFramebufferSize(shell.window, &w, &h);
    // When the framebuffer is already the restored size the resize handler is called directly
    // instead of resizing the window.
    if (w == shell.window_width && h == shell.window_height)
        framebuffer_size_callback(shell.window, w, h);
    else
        glfwSetWindowSize(shell.window, shell.window_width, shell.window_height);
    // Both panes are reset to their first views for the restored size.
    ShowFirstEditorBar(PaneWidth(shell.window_width), shell.window_height);
    ResetLayoutCamera(true, PaneWidth(shell.window_width), shell.window_height);
}
