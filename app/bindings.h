// The key and mouse bindings of the main window in one table: the key callback dispatches keys from it,
// and the help overlays (F2), the hints and the manual's table describe what it says. A binding that
// belongs to a button (the side panel, the band, the bar buttons) names the button's icon, so that the
// overlay can put the key beside the button.
#pragma once

#include "ui/icons.h"

#include <cstddef>

// Where the help overlay lists a binding.
enum class HelpArea {
    Editor, // over the editor pane
    Layout, // over the pages
    Window, // anywhere: listed with the editor's
    Button, // shown beside its button only
};

// The mouse "keys" of the table: described, dispatched by the mouse callbacks.
enum MouseKey : int {
    kMouseLeft = -1,
    kMouseRight = -2,
    kMouseMiddle = -3,
    kMouseDrag = -4,
    kMouseRightDrag = -5,
    kMouseDoubleClick = -6,
    kMouseWheel = -7,
};

constexpr Icon kNoButton = static_cast<Icon>(-1);

// Modifiers of a binding: Control (or Super), Shift.
constexpr int kWithControl = 1, kWithShift = 2;

// What the dispatched action sees: the bar under the mouse (-1 none) and whether playback is stopped.
struct KeyContext {
    int bar;
    bool idle;
};

struct Binding {
    int key; // a window-library key code, or a MouseKey
    int mods; // 0, kWithControl, kWithControl | kWithShift
    const char* shown; // the key as the overlay shows it: "B", "Ctrl+S", "Right click"
    const char* does; // what it does, short; equal texts of neighbouring rows are listed once
    HelpArea area;
    Icon button; // the button doing the same, or kNoButton
    void (*run)(const KeyContext&); // null: handled by the mouse callbacks
};

extern const Binding kBindings[];
extern const size_t kNumBindings;

// Runs the binding of a pressed key (a key with Shift that has no binding of its own runs as without it);
// false when the key has none.
bool DispatchKey(int key, int mods);
// The binding of a button's icon (its key for hints and overlays), or null.
const Binding* BindingOfButton(Icon icon);
