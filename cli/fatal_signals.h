#pragma once
// What the command line does when a signal ends it in the middle of a save.

namespace varkon::cli {

// Handlers of SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file larger than the
// file-size limit) that remove the temporary files of the saves under way
// (files/live_temporaries) and then end the program by the same signal, as
// its default action does, so that the exit status still says so. A signal
// the program was started ignoring (nohup, a background job) stays ignored.
void remove_temporaries_on_fatal_signals();

}  // namespace varkon::cli
