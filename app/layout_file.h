// layout.ini: the window's place and size, the splitter and a few interface options, written by the
// save-layout command and read at start-up and by the restore-layout command.
#pragma once

#include <string>

// Globals — main thread. layout.ini was found or written in this run.
extern bool layout_ini_exists;

std::string LayoutText();
// Reads layout.ini over the current values (missing keys keep theirs, numbers are kept in range); false
// without the file.
bool LoadLayout();
bool LoadLayoutFromText(const std::string& text);
void DoSaveLayout();
void DoRestoreLayout();
