/*
 * Hands the process's arguments to tamwick::run and returns its result as the exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return tamwick::run(argc, argv); }
