// The dialog widget set as the dialog tests drive it: the program's font, a 1024 by 768 window, no painter.
#pragma once

#include "app/shell.h"
#include "app/toolbar.h"
#include "ui/dialog_widgets.h"
#include "ui/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void InitDialogWidgets(Font& baked)
{
    std::vector<uint8_t> bitmap;
    ASSERT_TRUE(baked.Bake((std::string(LUDRA_BINARY_DIR) + "/fonts/Verdana.ttf").c_str(), 15, 512, &bitmap));
    Imgui::InitParams params;
    params.font = &baked;
    prefs_imgui.Init(params, 1024, 768);
    prefs_imgui.painter = {};
    shell.window_width = 1024, shell.window_height = 768;
}
