// What the tests share, each job written once: reading back what a stream
// took, building a command from arguments, and showing a command line in a
// message.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"

namespace selvek_test {

/// Everything written to f so far, read from its start. f stays open.
inline std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

/// The command that parse() makes of these arguments after the program name.
inline selvek::Command command(const std::vector<const char*>& args) {
  std::vector<const char*> argv{"selvek"};
  argv.insert(argv.end(), args.begin(), args.end());
  return selvek::parse(static_cast<int>(argv.size()), argv.data());
}

/// The command line "selvek 'arg' ..." for messages, each of \t \n \v \f \r
/// in the arguments written as that escape.
inline std::string shown(const std::vector<std::string>& args) {
  std::string s = "selvek";
  for (const std::string& a : args) {
    s += " '";
    for (const char c : a) {
      if (c == '\n' || c == '\t' || c == '\v' || c == '\f' || c == '\r') {
        static const char* const names = "tnvfr";
        s += '\\';
        s += names[c - '\t'];
      } else {
        s += c;
      }
    }
    s += "'";
  }
  return s;
}

inline std::string shown(const std::vector<const char*>& args) {
  return shown(std::vector<std::string>(args.begin(), args.end()));
}

}  // namespace selvek_test
