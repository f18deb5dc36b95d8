// One iteration of the frame loop: present, messages, clear, input, the title
// screens, and the run.
#pragma once

// Runs one frame. Returns false when the loop must end (window closed or
// platform stopped); then no game logic of that iteration has run.
bool RunFrame();
