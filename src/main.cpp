/*
 * Entry point: hands argc and argv to wispane::run; main returns 0 if run returns.
 */
#include "app/run.h"

int main(int argc, char** argv) { wispane::run(argc, argv); }
