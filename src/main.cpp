/*
 * Starts the program through run_main, whose result becomes the exit code.
 */
#include "entry/startup.h"

int main(int argc, char** argv) { return qv::run_main(argc, argv); }
