// The platform's side of the stop signals (see CatchStopSignals).
#pragma once

// While set, a stop signal ends the program at once with 128 + the signal's
// number, as the frame loop's end would. For the waits the program cannot
// break out of itself to look at the signal: a message box of the system's
// own, which returns only when it is answered. A signal that came before
// the call ends the program in it.
void EndAtOnceOnStopSignal(bool at_once);
