/*
 * Calls ignoreReportSignal before anything else, then returns tableMain's status.
 */
#include <cstdio>

#include "interrupt.h"
#include "table_cli.h"

int main(int argc, char** argv) {
  selvek::ignoreReportSignal();
  return selvek::tableMain(argc, argv, stdout, stderr);
}
