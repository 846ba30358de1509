// The overlays reach the panes through the pane painter: each is clipped to its own pane and drawn in that
// pane's coordinates, so a selection, a paste marker or an edited text block never spills into the other
// pane or the side panel.
#include "app/input.h"
#include "editing/commands.h"
#include "app/annotation_editing.h"
#include "app/editor_overlays.h"
#include "app/layout_overlays.h"
#include "editing/note_clipboard.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/views.h"
#include "engrave/annotations.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "engrave/pane_geometry.h"
#include "editing/settings.h"
#include "score/undo.h"
#include "ui/pane_painter.h"

#include "windowless_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One recorded painter call, with the scissor that was active when it was made. For lines, the
// first and last points are the first and last vertices; a rect records width 0.
struct Drawn {
    PixelRect scissor {};
    std::string what; // "rect", "outline", "lines"
    float x0, y0, x1, y1, width;
};
// Filled by the painter hooks installed in SetUp and cleared before each case.
std::vector<Drawn> drawn;
PixelRect current_scissor;
// True only between a pane's begin and end calls.
bool inside_pane;

void Record(const char* what, float x0, float y0, float x1, float y1, float width)
{
    // ASSERT_TRUE in a void function returns at once, so a call made outside a pane fails the test
    // and is not recorded.
    ASSERT_TRUE(inside_pane) << what << " drawn outside a pane";
    drawn.push_back({ current_scissor, what, x0, y0, x1, y1, width });
}

class Overlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpWindowlessShell();
        ResetUndo();
        ASSERT_TRUE(DoNewFile());
        drawn.clear();
        // The hooks replace the real painter. begin keeps the pane's scissor for the calls that
        // follow, and end marks that no pane is open.
        pane_painter.begin = [](const PixelRect& s, const PixelRect&, const PaneView&) {
            current_scissor = s;
            inside_pane = true;
        };
        pane_painter.end = [](int, int) { inside_pane = false; };
        pane_painter.rect
            = [](float x0, float y0, float x1, float y1, const Rgba&) { Record("rect", x0, y0, x1, y1, 0); };
        pane_painter.outline = [](float x0, float y0, float x1, float y1, const Rgba&, float w) {
            Record("outline", x0, y0, x1, y1, w);
        };
        pane_painter.lines = [](const PaneVertex* v, int n, float w) {
            // Lines arrive as vertex pairs, so an odd count is rejected; only the first and last
            // vertices are kept.
            ASSERT_EQ(n % 2, 0);
            Record("lines", v[0].x, v[0].y, v[n - 1].x, v[n - 1].y, w);
        };
    }
    void TearDown() override
    {
        // Emptying the painter keeps later tests from calling into these hooks after the recorded
        // state is gone.
        pane_painter = {};
        mouse.drag = DragMode::None;
        note_clipboard.paste_markers.clear();
        text_edit.focus_anno_idx = -1;
    }
};

} // namespace

TEST_F(Overlays, EachIsClippedToItsPane)
{
    const int w = shell.window_width, h = shell.window_height;
    // Each pane's scissor comes from the window size and the splitter's height; the checks below
    // compare every recorded scissor with the one chosen for its case.
    const PixelRect editor = EditorPaneScissor(w, splitter.y), layout = LayoutPaneScissor(w, h, splitter.y);
    struct Case {
        const char* name;
        std::function<void()> draw;
        PixelRect pane;
        // Expected entries leave their scissor empty, because the loop checks scissors against
        // pane instead.
        std::vector<Drawn> expected; // scissor filled from pane
    };
    const Case cases[] = {
        { "selection drag",
            [&] {
                mouse.drag = DragMode::Selection;
                codes.SetSelectionBox(2, 10, -1, 4);
                DrawSelectionDrag(w, h);
            },
            editor, { { {}, "rect", 2, 1, 10, -4, 0 }, { {}, "outline", 2, 1, 10, -4, 2 } } },
        { "paste markers",
            [&] {
                note_clipboard.paste_markers = { 5, 7 };
                DrawPasteMarkers(w, h);
            },
            editor, { { {}, "lines", 5, 2, 7, -6, 3 } } },
        { "edited text block with its cursor",
            [&] {
                Annotation a;
                a.x = 10, a.y = -40, a.height_in_pnts = 3;
                a.lines.push_back({ 'a', 'b', '\0' });
                annotations.push_back(a);
                text_edit.focus_anno_idx = static_cast<int>(annotations.size()) - 1;
                text_edit.text_line_pos = 0, text_edit.text_cursor_pos = 0;
                // With the cursor hidden and its time at zero, the update at 1000000000 blinks it
                // on, which the ASSERT on o.cursor requires.
                text_edit.show_text_cursor = false, text_edit.text_cursor_time = 0; // the blink turns it on
                status_line.text[0] = '\0';
                const AnnotationOverlay o = UpdateAnnotationOverlay(1000000000);
                ASSERT_TRUE(o.cursor);
                EXPECT_STREQ(status_line.text, "Edit annotation text - click outside the text to finish");
                DrawAnnotationOverlay(o, w, h);
            },
            layout, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawn.clear();
        c.draw();
        ASSERT_FALSE(drawn.empty());
        for (const Drawn& d : drawn) {
            EXPECT_EQ(d.scissor.x, c.pane.x);
            EXPECT_EQ(d.scissor.y, c.pane.y);
            EXPECT_EQ(d.scissor.h, c.pane.h);
            // x, y and h of the scissor are compared with the pane, and x must also lie right of
            // the side panel; the scissor's width is not checked.
            EXPECT_GT(d.scissor.x, kSidePanelWidth - 1);
        }
        if (c.expected.empty()) continue;
        ASSERT_EQ(drawn.size(), c.expected.size());
        for (size_t i = 0; i < drawn.size(); i++) {
            EXPECT_EQ(drawn[i].what, c.expected[i].what);
            EXPECT_FLOAT_EQ(drawn[i].x0, c.expected[i].x0);
            EXPECT_FLOAT_EQ(drawn[i].y0, c.expected[i].y0);
            EXPECT_FLOAT_EQ(drawn[i].x1, c.expected[i].x1);
            EXPECT_FLOAT_EQ(drawn[i].y1, c.expected[i].y1);
            EXPECT_FLOAT_EQ(drawn[i].width, c.expected[i].width);
        }
    }
    // The edited block: its box widened by 0.75 on both sides, then the cursor at the start of its text.
    ASSERT_EQ(drawn.size(), 3u);
    const TextBox b = AnnotationBox(annotations.back());
    EXPECT_FLOAT_EQ(drawn[0].x0, b.left - 0.75f);
    EXPECT_FLOAT_EQ(drawn[0].x1, b.right + 0.75f);
    EXPECT_EQ(drawn[2].what, "lines");
    EXPECT_FLOAT_EQ(drawn[2].x0, 10);
    EXPECT_GT(drawn[2].y1, drawn[2].y0);
}
