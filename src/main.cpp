#include <cstdio>

#include "cli.h"

int main(int argc, char** argv) {
  return selvek::run(selvek::parse(argc, argv), stdout, stderr);
}
