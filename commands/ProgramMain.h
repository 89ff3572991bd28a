#pragma once

// The whole program as `main` runs it: the command line, then the dialogue or
// the key list. Returns the exit status.
int programMain(int argc, char* argv[]);
