// The program in a real window (run under Xvfb): start-up, capped frames, resizing, the regions'
// colours, a screenshot against the reference picture, and closing.
#include <gtest/gtest.h> // before X11's macros

#include "app/shell.h"
#include "app/views.h"
#include "score/document.h"
#include "score/settings.h"
#include "score/undo.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// The whole front buffer, rows from the bottom, RGB.
std::vector<unsigned char> ReadFrame(int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgb At(const std::vector<unsigned char>& pixels, int w, int x, int y)
{
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
    return { p[0], p[1], p[2] };
}

std::string XTitle()
{
    char* name = nullptr;
    XFetchName(glfwGetX11Display(), glfwGetX11Window(glfw_window), &name);
    std::string title = name ? name : "";
    if (name) XFree(name);
    return title;
}

void Frames(int n)
{
    for (int i = 0; i < n; i++) {
        main_loop();
        glfwPollEvents();
    }
}

} // namespace

TEST(Window, StartsDrawsItsRegionsResizesAndCloses)
{
    char arg0[] = "ludra";
    char psn[] = "-psn_0_12345"; // what a desktop launcher may pass: not a document
    char* argv[] = { arg0, psn, nullptr };
    ASSERT_EQ(StartUp(2, argv), StartUpResult::Started);
    ASSERT_NE(glfw_window, nullptr);
    EXPECT_EQ(XTitle(), "Ludra");
    EXPECT_EQ(max_frame_rate, 120);

    Frames(5);
    int w = 0, h = 0;
    glfwGetFramebufferSize(glfw_window, &w, &h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    EXPECT_EQ(splitter_y, 384);

    // No window manager runs under Xvfb, so the resize handler is called as the window library would.
    framebuffer_size_callback(glfw_window, 0, 0);
    EXPECT_EQ(old_w, 1024) << "a minimised window changes nothing";
    framebuffer_size_callback(glfw_window, 1024, 30);
    EXPECT_EQ(splitter_y, 21);
    framebuffer_size_callback(glfw_window, 1024, 768);
    EXPECT_EQ(splitter_y, 384);

    // While the start-up notice shows, and after it has faded (the clock moved on by the test).
    clock_offset_ns = 2000000000;
    Frames(2);
    std::vector<unsigned char> frame = ReadFrame(w, h);
    EXPECT_EQ(At(frame, w, 200, h - 40), (Rgb { 246, 246, 238 })) << "the notice card";
    clock_offset_ns = 4000000000;
    Frames(2);
    frame = ReadFrame(w, h);
    EXPECT_EQ(At(frame, w, 200, h - 40), (Rgb { 238, 238, 221 })) << "the notice has faded";

    EXPECT_EQ(At(frame, w, 25, 400), (Rgb { 221, 221, 204 })) << "side panel";
    EXPECT_EQ(At(frame, w, 50, 300), (Rgb { 184, 185, 191 })) << "side panel border";
    EXPECT_EQ(At(frame, w, 600, 200), (Rgb { 246, 246, 238 })) << "editor pane";
    EXPECT_EQ(At(frame, w, 600, 600), (Rgb { 238, 238, 221 })) << "layout pane";
    EXPECT_EQ(At(frame, w, 300, splitter_y - 4), (Rgb { 221, 221, 204 })) << "splitter band";
    EXPECT_EQ(At(frame, w, 900, 10), (Rgb { 220, 220, 220 })) << "status line";
    EXPECT_EQ(At(frame, w, 900, 21), (Rgb { 88, 88, 81 })) << "status line rule";
    int dark = 0; // "Ready" in black at (6, 6)
    for (int y = 4; y < 20; y++)
        for (int x = 6; x < 60; x++)
            dark += At(frame, w, x, y).r < 100;
    EXPECT_GT(dark, 20) << "the status text is drawn";

    // The screenshot against the reference picture, tolerant to small rendering differences.
    std::vector<unsigned char> top_down(frame.size());
    for (int y = 0; y < h; y++)
        std::copy_n(&frame[static_cast<size_t>(h - 1 - y) * w * 3], w * 3, &top_down[static_cast<size_t>(y) * w * 3]);
    const std::string shot = std::string(LUDRA_BINARY_DIR) + "/empty-window.png";
    ASSERT_TRUE(stbi_write_png(shot.c_str(), w, h, 3, top_down.data(), w * 3));
    const std::string reference = std::string(LUDRA_SOURCE_DIR) + "/tests/app/reference/empty-window.png";
    int rw = 0, rh = 0, rn = 0;
    unsigned char* ref = stbi_load(reference.c_str(), &rw, &rh, &rn, 3);
    ASSERT_NE(ref, nullptr) << "no reference picture: look at " << shot << " and copy it to " << reference;
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    int differing = 0;
    for (size_t i = 0; i < top_down.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (std::abs(top_down[i + c] - ref[i + c]) > 24) {
                differing++;
                break;
            }
    stbi_image_free(ref);
    EXPECT_LT(differing, w * h / 200) << "more than 0.5 % of the pixels differ from " << reference;

    // Closing: the flag ends the loop; shutdown releases everything.
    glfwSetWindowShouldClose(glfw_window, GLFW_TRUE);
    int frames = 0;
    while (!glfwWindowShouldClose(glfw_window) && frames < 10) {
        main_loop();
        glfwPollEvents();
        frames++;
    }
    EXPECT_EQ(frames, 0);
    ShutDown();
    EXPECT_EQ(glfw_window, nullptr);
    clock_offset_ns = 0;
}

TEST(Window, OpensTheDocumentNamedOnTheCommandLine)
{
    const std::string path = std::string(LUDRA_BINARY_DIR) + "/start-up.drx";
    SetDefaultPrefs();
    bars.assign(3, MakeEmptyBar(5));
    ASSERT_TRUE(WriteDrxFile(path.c_str(), nullptr));
    bars.clear();

    char arg0[] = "ludra";
    std::string arg1 = path;
    char* argv[] = { arg0, arg1.data(), nullptr };
    ASSERT_EQ(StartUp(2, argv), StartUpResult::Started);
    EXPECT_EQ(XTitle(), path + " - Ludra");
    EXPECT_EQ(bars.size(), 3u);
    EXPECT_EQ(undo_tip, 0);
    Frames(2);
    ShutDown();

    // A path that does not open: the program starts with a new document.
    std::string missing = path + ".missing";
    argv[1] = missing.data();
    ASSERT_EQ(StartUp(2, argv), StartUpResult::Started);
    EXPECT_EQ(XTitle(), "Ludra");
    EXPECT_EQ(bars.size(), 1u);
    ShutDown();
}
