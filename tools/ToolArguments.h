// The command line of the tools. Each tool says what it takes: "--help"
// prints that and ends the tool; an option it does not take is refused, so
// that a mistyped option is never taken for a name (a folder "--help").
#pragma once
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The words after the program's name, options and operands in their order.
// "--help" or "-h" prints Usage to standard output and ends the program (0).
// A word that starts with "-" and is not among Options is refused on standard
// error with the usage (2).
inline std::vector<std::string> Arguments(int argc, char** argv, std::string_view Usage,
                                          std::initializer_list<std::string_view> Options = {}) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view w = argv[i];
    if (w == "--help" || w == "-h") {
      std::printf("%.*s", static_cast<int>(Usage.size()), Usage.data());
      std::exit(0);
    }
    bool known = false;
    for (std::string_view o : Options) known = known || o == w;
    if (w.size() > 1 && w[0] == '-' && !known) {
      std::fprintf(stderr, "%s: unknown option %s\n%.*s", argv[0], argv[i], static_cast<int>(Usage.size()),
                   Usage.data());
      std::exit(2);
    }
    words.emplace_back(w);
  }
  return words;
}

// A wrong number of operands: the usage on standard error, and the end (2).
[[noreturn]] inline void UsageError(std::string_view Usage) {
  std::fprintf(stderr, "%.*s", static_cast<int>(Usage.size()), Usage.data());
  std::exit(2);
}

}  // namespace tools
