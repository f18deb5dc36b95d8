/*
 * Passes the command line through Utf8Arguments to RunProgram and returns its result.
 */
#include <string>
#include <vector>

#include "platform/shell.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  // These point into arguments, which must outlive the call.
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return RunProgram(static_cast<int>(pointers.size()), pointers.data());
}
