// The pages as the tests build them: the cells measured and the layout made, and every page's records as
// PDF export sees them.
#pragma once

#include "engrave/codes.h"
#include "engrave/layout_pane.h"
#include "engrave/page_layout.h"

inline void LayOutPages()
{
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
}

inline void FillAllPages()
{
    codes.pdf_open = true;
    FillLayoutMusicBuffers({ -1e5f, 1e5f, 1e5f, -1e5f, -1e5f, 1000, 1000 });
    codes.pdf_open = false;
}
