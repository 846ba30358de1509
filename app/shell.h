// The application shell: start-up, the frame loop and shutdown, and the globals they share with the
// input callbacks. Start-up and shut-down order is written once, in app/shell.cpp.
#pragma once

#include <cstdint>

struct GLFWwindow;
struct GLFWcursor;

// The program's clock runs in nanoseconds.
constexpr uint64_t kTicksPerSecond = 1000000000;

// The window and its frame loop (main thread). Lives for the whole run; Init and the layout file set it up.
struct Shell {
    GLFWwindow* window = nullptr; // made by Init, destroyed by ShutDown
    int window_x = 50, window_y = 50; // the window's position: the layout file and the move handler
    int window_width = 1024, window_height = 768; // framebuffer size: the resize handler and every frame
    int max_frame_rate = 120; // frames per second, 0 or less no cap: the layout file
    bool allow_esc_to_exit = true; // the layout file
    bool allow_layout_pan_lock = false; // the layout file
    uint64_t program_start_time = 0; // Init: the start-up notice counts from it
    int64_t frames_shown = 0; // the frame, after each swap: the first finishes the start-up
    float double_click_time = 0.3f; // seconds: Init asks the desktop
    uint64_t last_click_time = 0; // the mouse-button callback: the last left press (double clicks)
    uint64_t mouse_move_time = 0; // the cursor callback: the last movement over the editor (the fading guides)
    GLFWcursor *hresize_cursor = nullptr, *vresize_cursor = nullptr, *hand_cursor = nullptr; // made by Init
    int active_cursor = 0x00036001; // the shape set last (GLFW_ARROW_CURSOR): UpdateMouseCursor
    int old_w = -1, old_h = -1; // the framebuffer size the resize handler saw last; -1 none yet
    int show_preferences = 0, dialog_icon = 0; // a modal dialog is shown, and its picture: the dialog commands
    // Set after a chooser or message box returns, cleared when the next frame starts: input that queued up
    // while the dialog was open is dropped instead of reaching the score.
    bool drop_queued_input = false;
};
extern Shell shell;

// One-frame latches. The input callbacks set them; the editing step of the next frame reads them and the
// frame clears them after drawing the panes:
//   key_*                  a key was pressed (Space, Ctrl+V, A, N, G, F, D, Y, U)
//   commit_change          a left click in the editor: add or cycle a note
//   commit_volume_change   change the hot note's volume
//   commit_grace_notes_change, commit_remove_note
//   left_double_clicked    a left double click happened since the last frame
struct FrameLatches {
    bool key_space, key_ctrl_v, key_a, key_n, key_g, key_f, key_d, key_y, key_u;
    bool commit_change, commit_volume_change, commit_grace_notes_change, commit_remove_note;
    bool left_double_clicked;
};
extern FrameLatches latched;
// The mouse drag in progress.
enum class DragMode {
    None = 0,
    EditorScroll = 1, // left drag on the editor's scroll region
    Selection = 3, // the selection rectangle in the editor
    BarWidth = 4, // the width of the bar under the mouse while Q is held
    LayoutPan = 5,
    LayoutZoom = 6, // right drag over the pages
    Splitter = 7,
    AnnotationMove = 8,
    AnnotationResize = 9,
    TextSelection = 10, // a selection dragged in the edited text block
    BarRange = 11, // a drag from a bar number across bars
};

// The start-up and shutdown steps of main(), split so that tests can drive a real window.
enum class StartUpResult { Started, Quit, Failed }; // Quit: fonts missing (exit 0); Failed: exit -1
StartUpResult StartUp(int argc, char** argv);
void ShutDown(); // CleanUp, destroy the window, terminate the window library

bool Init(const char* document_path, const char* regular_font_path, const char* bold_font_path);
// After the first frame: lets the sample decoding go.
void FinishStartUp();
void CleanUp();
void main_loop();
void framebuffer_size_callback(GLFWwindow* window, int width, int height);
// Sets the window's title from the open document's name and saved state when that changed (every frame,
// and at the end of Init).
void ShowWindowTitle();

// The layout values used when there is no layout file: 1024 x 768, centred on the primary monitor when
// its video mode is known (else at 50, 50), Escape may exit, no pan lock, 120 frames per second.
void SetDefaultLayout();

// [SECTION] Clock and frame timing (app/frame.cpp)

// The program's clock in nanoseconds: monotonic, plus clock_offset_ns (tests move it to see later moments
// of the run); or, when a test sets now_source, that clock alone (the windowed tests run on it, so that
// a slow start-up on a loaded machine changes nothing they see). The frame-rate cap and the silent mix
// always follow MonotonicNow.
uint64_t Now();
uint64_t MonotonicNow();
extern int64_t clock_offset_ns;
extern uint64_t (*now_source)();
// When the next frame must run although no input arrives: now (something moves: passes, cameras,
// playback, a drag, a dialog, loading, the notice, a fade), a later time (the guides' hold, a status
// message's end), or kNoFrameDeadline (nothing changes until input). Frames that would draw what is
// already on screen are not run.
constexpr uint64_t kNoFrameDeadline = UINT64_MAX;
uint64_t NextFrameDeadline(uint64_t now);
// Between frames: handles the input that arrived, and sleeps until input or the deadline.
void WaitForInputOrDeadline();
// How the loop waits: timeout_ns 0 handles what has arrived without waiting, kNoFrameDeadline sleeps until
// input, anything else sleeps at most that long. Tests replace it.
extern void (*wait_for_events)(uint64_t timeout_ns);
// Opacity of the start-up notice t seconds after start: fades in over 1 s, holds until 3 s, fades out by 3.5 s.
float StartupNoticeAlpha(float t);
// Waits for the end of a frame period that began at prev_end: sleeps in 1 ms steps while more than 2 ms
// remain, then polls the clock. Returns the new end-of-frame time. prev_end 0 means no earlier frame.
uint64_t WaitForFrameEnd(uint64_t prev_end, uint32_t period, uint64_t (*clock)(), void (*sleep_1ms)());
