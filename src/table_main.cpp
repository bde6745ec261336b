#include <cstdio>

#include "table_cli.h"

int main(int argc, char** argv) {
  return selvek::tableMain(argc, argv, stdout, stderr);
}
