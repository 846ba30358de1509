// Start-up, new document, resize and shutdown of the window program. The order of the start-up and
// shut-down steps is fixed here and nowhere else.
#include "editing/recovery.h"
#include "app/shell.h"
#include "engrave/pane_geometry.h"

#include "ui/dialog_widgets.h"
#include "ui/pane_painter.h"
#include "ui/icons.h"

#include "editing/commands.h"
#include "app/annotation_editing.h"
#include "app/input.h"
#include "app/status_line.h"
#include "app/layout_file.h"
#include "platform/messages.h"
#include "app/playback_view.h"
#include "app/views.h"
#include "audio/midi_input.h"
#include "audio/playback.h"
#include "audio/sound.h"
#include "engrave/accumulation.h"
#include "engrave/codes.h"
#include "engrave/editor_pane.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "score/document.h"
#include "score/score.h"
#include "editing/edit.h"
#include "app/hints.h"
#include "editing/settings.h"
#include "editing/settings_files.h"
#include "app/startup_time.h"
#include "score/undo.h"
#include "ui/font.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <thread>
#include <cstdio>
#include <cstring>

Shell shell;
static_assert(GLFW_ARROW_CURSOR == 0x00036001, "the shell starts with the arrow");
FrameLatches latched;

static bool gl_ready; // the context exists and its functions are loaded
// The sound device opens while the window is made (each takes tens of milliseconds, neither needs the other).
// Opening it later, after the first frame, would put a JACK client's opening where a program closed at once
// could be killed in the middle of it, leaving JACK's metadata database locked for every later client.
static std::thread sound_start;
static void FinishSoundStart()
{
    if (sound_start.joinable()) sound_start.join();
}
// When the window cannot be made after all: the device and the click go again.
static void UndoSoundStart()
{
    FinishSoundStart();
    sound.CleanUp();
}

void FinishStartUp()
{
    sound.LetSampleLoadingGo(); // held back until the first frame
}

static std::string shown_title; // the window's title as last set

static void SetTitleOfWindow(const char* text)
{
    shown_title = text;
    if (shell.window) glfwSetWindowTitle(shell.window, text);
}

void ShowWindowTitle()
{
    const std::string title = WindowTitle(drx_file_name, made_unsaved_changes);
    if (title == shown_title) return;
    shown_title = title;
    if (window_hooks.show_title) window_hooks.show_title(title.c_str());
}

// The window's part of the document commands (editing/commands.h).
static void ShowDocumentFromStart()
{
    ResetLayoutCamera(false, PaneWidth(shell.window_width), shell.window_height);
    ShowFirstEditorBar(PaneWidth(shell.window_width), shell.window_height);
}
static void ShowCommandMessage(const char* text)
{
    ShowStatusMessage("%s", text);
}
static void CloseWindow()
{
    if (shell.window) glfwSetWindowShouldClose(shell.window, GLFW_TRUE);
}
static const bool hooks_set = (window_hooks
    = { ShowDocumentFromStart, ShowCommandMessage, FinishAnnotationEdit, CloseWindow, SetTitleOfWindow },
    true);

// After a chooser or message box: the window gets the keyboard back, and what was typed or clicked
// into it meanwhile is dropped until the next frame.
static void AfterDialog()
{
    if (shell.window) glfwFocusWindow(shell.window);
    shell.drop_queued_input = true;
}

void SetDefaultLayout()
{
    shell.window_width = 1024;
    shell.window_height = 768;
    shell.window_x = 50;
    shell.window_y = 50;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            int mx = 0, my = 0;
            glfwGetMonitorPos(monitor, &mx, &my);
            shell.window_x = (mode->width - 1024) / 2 + mx;
            shell.window_y = (mode->height - 768) / 2 + my;
        }
    }
    shell.allow_esc_to_exit = true;
    shell.allow_layout_pan_lock = false;
    shell.max_frame_rate = 120;
}

// Says on stderr why the program cannot open its window (there is no window to show a message in).
static StartUpResult WindowFailure(const char* what)
{
    const char* description = nullptr;
    glfwGetError(&description);
    std::fprintf(stderr, "Ludra: %s%s%s\n", what, description ? ": " : "", description ? description : "");
    return StartUpResult::Failed;
}

StartUpResult StartUp(int argc, char** argv)
{
    StartUpMark("loading the program");
    FontPaths fonts;
    if (!FindFontFolder(FontFolders(), fonts)) {
        MacMessageBox(msg::kFontsMissing);
        if (shell.window) glfwFocusWindow(shell.window);
        return StartUpResult::Quit;
    }
    StartUpMark("finding the fonts");
    if (!glfwInit()) return WindowFailure("the window library cannot start");
    StartUpMark("the window library (X connection)");
    SetDefaultLayout();
    LoadLayout(); // layout.ini over the defaults, when there is one
    RestorePrefs(false, false); // prefs.ini, or the defaults without it
    StartUpMark("layout.ini and prefs.ini");
    sound_start = std::thread([] { sound.Init(256); });

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    shell.window = glfwCreateWindow(shell.window_width, shell.window_height, "Ludra", nullptr, nullptr);
    if (!shell.window) {
        UndoSoundStart();
        WindowFailure("the window cannot be created");
        glfwTerminate();
        return StartUpResult::Failed;
    }
    StartUpMark("creating the window and its GL context");
    glfwSetWindowPos(shell.window, shell.window_x, shell.window_y);
    glfwSetInputMode(shell.window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    RegisterCallbacks(shell.window);
    MacSetMainWindow(shell.window, AfterDialog);
    shown_title.clear(); // a new window: its title is set again

    glfwMakeContextCurrent(shell.window);
    if (!gladLoadGL(glfwGetProcAddress)) {
        UndoSoundStart();
        WindowFailure("OpenGL cannot be loaded");
        glfwDestroyWindow(shell.window);
        shell.window = nullptr;
        glfwTerminate();
        return StartUpResult::Failed;
    }
    glfwSwapInterval(0);
    gl_ready = true;
    StartUpMark("loading the GL functions");
    SetEditorZoomFromSplitter();
    framebuffer_size_callback(nullptr, shell.window_width, shell.window_height);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    StartUpMark("the panes' targets");

    // A first argument from the desktop's launcher that starts with "-psn" is not a document.
    // A file:// URI from the desktop is a path too.
    const std::string named = argc >= 2 && std::strncmp(argv[1], "-psn", 4) != 0 ? PathFromArgument(argv[1]) : "";
    const char* document = named.empty() ? nullptr : named.c_str();
    codes.SetPdfFontPath(fonts.pdf.c_str());
    Init(document, fonts.regular.c_str(), fonts.bold.c_str());
    return StartUpResult::Started;
}

bool Init(const char* document_path, const char* regular_font_path, const char* bold_font_path)
{
    // Sound first: without an output device the program runs silently.
    if (sound_start.joinable())
        FinishSoundStart(); // opened during start-up
    else
        sound.Init(256);
    if (!sound.HasStream()) // the one line about sound
        std::fprintf(stderr, "%s\n",
            sound.SoundModuleMissing().empty() ? msg::kNoSoundDevice
                                               : msg::WithReason(msg::kNoSound, sound.SoundModuleMissing()).c_str());
    ApplyAudioSettings();
    StartUpMark("opening the audio device (the rest of it)");
    if (gl_ready) sound.HoldSampleLoading(); // until the first frame is shown
    sound.LoadAllSamples(user_prefs.samples_folder_names);
    StartUpMark("starting the sample decoding");
    codes.Init();
    StartUpMark("the music glyphs");
    if (gl_ready) InitIcons();
    StartUpMark("the icons");
    if (document_path && OpenDrxFile(document_path)) {
        ResetLayoutCamera(false, PaneWidth(shell.window_width), shell.window_height);
        ShowFirstEditorBar(PaneWidth(shell.window_width), shell.window_height);
    } else {
        DoNewFile();
    }
    if (OfferRecovery()) { // work a program that ended without closing left behind
        ResetLayoutCamera(false, PaneWidth(shell.window_width), shell.window_height);
        ShowFirstEditorBar(PaneWidth(shell.window_width), shell.window_height);
    }
    StartUpMark("opening the document");
    InitSamplingPattern(5, false);
    InitPlaybackViews();
    playback_clock = Now; // the playing time shown follows the frame's clock
    midi_arrival_hook = glfwPostEmptyEvent; // a stroke from the kit wakes the frame loop
    InstallWidgetHints();

    font = new Font;
    font->Init(regular_font_path, 15, 512);
    bold_font = new Font;
    bold_font->Init(bold_font_path, 15, 512);
    keys_font = new Font;
    keys_font->Init(regular_font_path, 13, 512);
    StartUpMark("baking the fonts");
    Imgui::InitParams dialog_params;
    dialog_params.font = font;
    dialog_params.bold_font = bold_font;
    prefs_imgui.Init(dialog_params, shell.window_width, shell.window_height);
    if (gl_ready) InstallDialogPainter(prefs_imgui);
    if (gl_ready) InstallPanePainter();

    shell.hresize_cursor = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    shell.vresize_cursor = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    shell.hand_cursor = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    InitAccumBufferShader();
    StartUpMark("dialogs, cursors, the accumulation shader");

    shell.double_click_time = 0.3f;
    const uint64_t now = Now();
    shell.program_start_time = now;
    shell.frames_shown = 0;
    shell.last_click_time = now - static_cast<uint64_t>(2 * 0.3 * 1e9);
    shell.mouse_move_time = now - 10 * kTicksPerSecond;
    ShowWindowTitle();
    return true;
}

void framebuffer_size_callback(GLFWwindow* window, int width, int height)
{
    (void)window;
    if (width == 0 || height == 0) return; // minimised
    if (shell.old_w != -1) {
        // Keep the horizontal view where it was, scaled by the change of the panes' aspect.
        const float r = PaneAspect(shell.old_w, shell.old_h) / PaneAspect(width, height);
        camera.lpan_x *= r;
        camera.epan_x *= r;
        camera.leftmost_epan_x *= r; // a view at the leftmost is still recognised
        camera.target_lpan_x = camera.lpan_x;
        camera.target_epan_x = camera.epan_x;
    }
    shell.old_w = width;
    shell.old_h = height;
    splitter.y = std::max(static_cast<int>(splitter.frac * static_cast<float>(height)), 30);
    splitter.y = std::min(splitter.y, height - 9);
    RequestRedraw(kBothPanes);
    CenterEditorVertically(height);
    if (gl_ready) InitAccumBuffer(width, height);
}

void CleanUp()
{
    WaitForSaveUndoDataThread();
    DeleteRecoveryCopy(); // a clean close: the user saved or gave up the work
    if (playing.load()) StopPlaying();
    sound.CleanUp();
    CleanUpAccumBuffer();
    CleanUpAccumBufferShader();
    for (GLFWcursor** cursor : { &shell.hresize_cursor, &shell.vresize_cursor, &shell.hand_cursor }) {
        if (*cursor) glfwDestroyCursor(*cursor);
        *cursor = nullptr;
    }
    prefs_imgui.CleanUp();
    prefs_imgui.painter = {};
    RemovePanePainter();
    for (Font** f : { &font, &bold_font, &keys_font }) {
        delete *f;
        *f = nullptr;
    }
    CleanUpSamplingPattern();
    CleanUpIcons();
    codes.CleanUp();
}

void ShutDown()
{
    CleanUp();
    MacSetMainWindow(nullptr, nullptr);
    if (shell.window) glfwDestroyWindow(shell.window);
    shell.window = nullptr;
    gl_ready = false;
    shell.old_w = shell.old_h = -1;
    glfwTerminate();
}
