// Redraw requests (see redraw.h).
#include "score/redraw.h"

int epass, lpass;

void RequestRedraw(int panes)
{
    if (panes & kEditorPane) epass = 0;
    if (panes & kLayoutPane) lpass = 0;
}
