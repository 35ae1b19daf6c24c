#pragma once

// Catches Ctrl+C, a closed terminal, a polite kill and a closed output (SIGINT, SIGHUP, SIGTERM, SIGPIPE)
// with handler, from the very start of a command: a signal while the disc is read would otherwise end the
// program without a word. One the program was started to ignore (nohup, a background job) stays ignored, and
// one blocked by whoever started it is let through, as the command is stopped by these alone.
void CatchStopSignals(void (*handler)(int));
