// The chrome around the panes: the toolbar in the splitter band (layout sliders, page and scroll
// buttons, note-grid buttons), the side panel's command buttons, the row of bar buttons under the bars
// and the stop button, the help overlays and the About page.
#pragma once

#include "ui/widgets.h"

#include <cstdint>

// The band's and side panel's own state (main thread).
struct Toolbar {
    int scrollbars_locked = 1; // the four layout sliders are locked (drawn disabled): their lock button
    int active_slider_id = -1; // the layout slider being dragged (its undo entry follows the release), -1 none
    int stop_button_x = -1; // where the stop button replaces the bar buttons (Play sets it); -1 centre of the pane
    bool draw_help_overlays = false; // F2
};
extern Toolbar toolbar;
// Widget ids of the band, the side panel and the bar buttons (0 is none).
enum ToolbarWidgetId : int {
    kStaffWidthSliderId = 1, // the four layout sliders, 1..4, in this order
    kStaffSpacingSliderId,
    kBlendSliderId,
    kDurationSliderId,
    kFramePagesId,
    kMorePagesId,
    kFewerPagesId,
    kSliderLockId,
    kEditorPaneBoxId,
    kFirstQuantButtonId, // six, one per quant
    kEditorLeftId = kFirstQuantButtonId + 6,
    kEditorRightId,
    kLayoutDownId,
    kLayoutUpId,
    kFirstSidePanelId, // one per slot from the top
    kStopButtonId = kFirstSidePanelId + imgui::kSidePanelSlots, // then the bar buttons, numbered on from here
};
// The practice group of the band (drawn where the window is wide enough).
enum PracticeBandId : int {
    kLoopButtonId = 100000, // above every bar button's id
    kSlowerButtonId,
    kFasterButtonId,
    kPracticeButtonId,
};
// The About page's OK button, a dialog widget of its own.
constexpr int kAboutOkId = 1;
static_assert(kLayoutUpId == 19, "the ids are the widgets' order in the band");

// The band's controls, left group (over the pages) then right group (over the editor, x from the window's
// right edge): where the toolbar draws them and what the help overlays say of them (the binding of the
// icon, or the words given; with keys_bound the keys bound to those words come first).
struct BandControl {
    int id; // the first of a group of widgets
    int x, width; // left edge (negative: from the right edge) and the width the group spans
    Icon icon;
    const char* help;
    bool keys_bound;
};
constexpr int kNumBandControls = 15;
extern const BandControl kBandControls[kNumBandControls];
// A control's left edge in a window w pixels wide.
int BandControlX(int id, int w);

// The side panel's buttons from the top, and the bar buttons from the row's left end: drawn by the
// toolbar and explained by the help overlays from these tables.
struct SidePanelButton {
    Icon icon, disabled_icon;
    bool (*disabled)(); // null: never
    void (*press)();
    Icon (*shown)() = nullptr; // the icon now, where it changes (Record while recording); null: icon
};
extern const SidePanelButton kSidePanelButtons[imgui::kSidePanelSlots];
struct BarButton {
    int offset; // from the bar's left edge, pixels
    Icon icon, disabled_icon;
    int pad_x;
    bool (*disabled)(int bar, bool loading); // null: never; loading: the samples or the song are loading
    void (*press)(int bar, int x);
};
constexpr int kNumBarButtons = 13;
extern const BarButton kBarButtons[kNumBarButtons];
// The row of bar buttons is this wide from the bar's left edge.
constexpr int kBarButtonsWidth = 259;

// Steps of the frame: the band's widgets and decorations, the side panel, the bar buttons (or the
// stop button) and the widgets' bookkeeping, in a top-left pixel projection.
void DrawToolbarAndPanels(int w, int h);
// The modal dialog frame, over everything else.
void DrawDialog(int w, int h, uint64_t now);
// The dialogs (754 x 566 with their shadow) are drawn for a window of at least 820 x 600 pixels: a smaller
// window shows them scaled down by k, as drawn for a virtual window of w x h (its size divided by k).
struct DialogView {
    float k;
    int w, h;
};
DialogView DialogViewOf(int window_w, int window_h);
// The dialog widgets' mouse from the window's (top-left pixels), through the dialog's scale.
void SetDialogMouse(double x, double y);

// A layout slider (1 staff width, 2 ideal staff spacing, 3 blend factor, 4 duration factor) has the
// value stored in its *_slider_val: the document settings, the page geometry and the layout follow, and
// the document is marked changed. With the staff width the view and the text blocks scale with the page.
void ApplyLayoutSlider(int id);
// Called every frame after the widgets: the first frame a dragged slider is no longer active records
// its one undo entry.
void FinishLayoutSliderDrag(int active_id);
// Window pixels (top-left origin) of editor world points.
float EditorPixelX(float wx, int w, int h);
float EditorPixelY(float wy, int h);
// The left end of the first bar-button row that shows (top-left pixels), or -1.
int FirstBarButtonsX(int w, int h);
// Audio data counts as loading while samples load or a backing song has less than 15 s ready.
bool AudioDataLoading();

// The commands of the side panel that have no other home.
void DoHelp(); // the manual in the default browser
void ActivateDialog(int icon);
// Starts the closing animation of the shown dialog.
void CloseDialog();
// The dialog's mouse away and its keys up, as when it opens.
void ResetDialogInput();
// The About page's mouse: a press outside the box or on a link; the cursor over the links.
// True when the press was the About page's own (outside the box, or on a link); else it is the dialog
// widgets'.
bool AboutPageMouseButton(int w, int h, double x, double y);
bool AboutPageLinkAt(int w, int h, double x, double y);
// Escape while a dialog is shown: close it; while it already closes, exit when Escape may exit.
void DialogEscape();
