// The widgets' hints: the status-line text and key cap for each toolbar and side-panel icon.
#pragma once

#include "ui/widgets.h"

// The hints the widgets write for an icon (exposed for the status line's tests).
void WriteButtonHint(Icon icon, bool disabled);
void WriteSidePanelHint(Icon icon, bool disabled);
// Points the widgets at these hints (start-up, and the tests of hovered widgets).
void InstallWidgetHints();
