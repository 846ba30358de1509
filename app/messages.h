// The texts the program shows the user in message boxes and the status line, in one place.
#pragma once

namespace msg {

constexpr const char* kFontsMissing
    = "Could not load fonts:\n\"Verdana.ttf\"\n\"Verdana Bold.ttf\"\n\"Arial Bold.ttf\"\n\n"
      "Please make sure these fonts are installed and enabled.";
constexpr const char* kReady = "Ready";
constexpr const char* kFileOpenFailed = "File open failed";
constexpr const char* kFileSaveFailed = "File save failed";
constexpr const char* kFileExportFailed
    = "File export failed - if file is open in another program, please close it and retry";

} // namespace msg
