// The per-user folders of a real desktop session: the XDG settings folder and the XDG user folders.
// Linked by the window program and ludra-convert; tests use the scripted folders instead.
#include "platform/platform.h"

void MacGetApplicationSupportDirectory(std::string& path)
{
    path = XdgConfigHome();
}
void MacGetDocumentDirectory(std::string& path)
{
    path = XdgUserDirectory("DOCUMENTS");
}
void MacGetMusicDirectory(std::string& path)
{
    path = XdgUserDirectory("MUSIC");
}
void MacGetStateDirectory(std::string& path)
{
    path = XdgStateHome() + "/ludra";
}
