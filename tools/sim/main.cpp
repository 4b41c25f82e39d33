// quorval-sim: fights a fight file headless; see SimRunner::usage().
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/paths.h"
#include "sim_runner.h"

int main(int argc, char** argv) {
  Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  std::vector<std::string> args(argv + 1, argv + argc);
  SimRunner runner;
  return runner.run(args, std::cout, std::cerr);
}
