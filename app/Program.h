#pragma once

// Runs one whole dialogue on standard input and output and returns the exit
// status, which is always 0.
int runProgram();
