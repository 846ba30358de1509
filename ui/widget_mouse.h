// The mouse rules both widget sets (the toolbar's and the dialogs') follow.
#pragma once

// The left button as the widgets see it. A press and release that arrive between two frames still make a
// click: the release waits until a frame has seen the press.
class ButtonLatch {
public:
    // A button event from the input callback; held is the button state the widgets read.
    void Event(bool down, bool& held)
    {
        if (down) {
            held = true;
            press_unseen_ = true;
            release_waiting_ = false;
        } else if (press_unseen_) {
            release_waiting_ = true;
        } else {
            held = false;
        }
    }
    // At the end of a frame: the press has been seen; a release that waited takes effect.
    void FrameSeen(bool& held)
    {
        press_unseen_ = false;
        if (release_waiting_) {
            held = false;
            release_waiting_ = false;
        }
    }

private:
    bool press_unseen_ = false, release_waiting_ = false;
};

// The widget under the mouse becomes hot; a press while no widget is active makes it the active one.
// Returns true when the press was taken now.
inline bool TakeMouse(int id, bool held, int& hot_id, int& active_id)
{
    hot_id = id;
    if (active_id != 0 || !held) return false;
    active_id = id;
    return true;
}

// A click: the button came up over the widget that took the press.
inline bool Clicked(int id, bool held, int hot_id, int active_id)
{
    return !held && hot_id == id && active_id == id;
}

// At the end of a frame: with the button up no widget is active; a press that began outside every widget
// is -1, so that moving onto a widget with the button held does not press it.
inline void SettleActive(bool held, int& active_id)
{
    if (!held)
        active_id = 0;
    else if (active_id == 0)
        active_id = -1;
}
