/*
 * Copies the argv strings unchanged; argc leaves out the terminating null pointer.
 */
#include "console.h"

namespace zoltool {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace zoltool
