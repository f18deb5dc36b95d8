// What the browser's system unit (system_web.cpp) and the page share, which
// the page needs before the program starts: the build writes it into the
// page's tables (tools/page-tables).
#pragma once

// The scores' folder in the in-memory files, kept in the browser's storage:
// the page fills it from there before the program starts.
inline constexpr const char* PAGE_SCORES_FOLDER = "/home/web_user/.local/share/rungs";
