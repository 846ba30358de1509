// Where the start-up time goes: named steps timed from the process start, printed on stderr at the first
// buffer swap when LUDRA_STARTUP_TIME is set in the environment.
#pragma once

// Ends the step that began at the previous mark (or at the process start) and names it.
void StartUpMark(const char* step);
// At a buffer swap: the first one after the marks prints the report (once), when asked for.
void ReportStartUpTime();
